// The local server itself: what it keeps between runs and how it answers broken forms.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "net/qv_net_api_client.h"
#include "tests/devserver/form_post.h"
#include "tests/support/dev_server_test.h"
#include "tools/devserver/data_store.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::Outcome;
using test::postForm;

// The registration fields of an account used by the restart test. Its profile is checked against
// them after the restart.
QVariantMap newAccount() {
    return {{QStringLiteral("username"), QStringLiteral("13700002222")},
            {QStringLiteral("password"), QStringLiteral("keep_me_1")},
            {QStringLiteral("telNumber"), QStringLiteral("13700002222")},
            {QStringLiteral("showname"), QStringLiteral("赵六")},
            {QStringLiteral("usertype"), QStringLiteral("9")},
            {QStringLiteral("fj"), QStringLiteral("1001")},
            {QStringLiteral("pcs"), QStringLiteral("100101")},
            {QStringLiteral("jq"), QStringLiteral("10010101")},
            {QStringLiteral("zrq"), QStringLiteral("人民路责任区")}};
}

// Sends the parameters to the path through the client, with the outcome's recorder as the
// callback. It then waits until the outcome is filled.
Outcome post(QVNetAPIClient &client, const QString &path, const QVariantMap &params) {
    Outcome outcome;
    client.requestJsonDataWithPath(path, params, 1, false, outcome.recorder());
    outcome.wait();
    return outcome;
}

TEST(DevServerData, AccountsRecordsAndProfilesSurviveARestart) {
    DevServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorText());
    // The base URL ends in /kvrx/, so the paths passed to post are relative to it.
    auto client = std::make_unique<QVNetAPIClient>(
        QUrl(QStringLiteral("http://%1/kvrx/").arg(server.address())));
    ASSERT_TRUE(post(*client, QStringLiteral("UserDo/register.do"), newAccount()).reply);

    Outcome upload;
    // A 64×48 yellow image, uploaded as form part img1 with a plate number. The record it creates
    // is checked after the restart.
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    client->uploadImage(photo, QStringLiteral("CarStatic/createApp.do"), QStringLiteral("img1"),
                        {{QStringLiteral("carCode"), QStringLiteral("粤B54321")}},
                        upload.recorder());
    ASSERT_TRUE(upload.wait());
    ASSERT_FALSE(upload.error);

    // The client is rebuilt with the address read after the restart, and login uses the account
    // registered before it.
    ASSERT_TRUE(server.restart()) << qPrintable(server.errorText());
    client = std::make_unique<QVNetAPIClient>(
        QUrl(QStringLiteral("http://%1/kvrx/").arg(server.address())));
    const Outcome login = post(*client, QStringLiteral("User/Login.do"),
                               {{QStringLiteral("username"), QStringLiteral("13700002222")},
                                {QStringLiteral("password"), QStringLiteral("keep_me_1")}});
    ASSERT_TRUE(login.reply);
    const QString userId =
        QString::number(login.reply->toObject().value(QStringLiteral("userid")).toInteger());

    const Outcome details = post(*client, QStringLiteral("User/useDetailsApp.do"),
                                 {{QStringLiteral("user_id"), userId}});
    ASSERT_TRUE(details.reply);
    const QJsonObject profile = details.reply->toObject().value(QStringLiteral("data")).toObject();
    EXPECT_EQ(profile.value(QStringLiteral("SHOWNAME")).toString(), QStringLiteral("赵六"));
    // The test expects usertype 9 to be shown as 民警, and ZRQ to read 1001010101 rather than the
    // zrq text that was sent.
    EXPECT_EQ(profile.value(QStringLiteral("USERTYPENAME")).toString(), QStringLiteral("民警"));
    EXPECT_EQ(profile.value(QStringLiteral("ZRQ")).toString(), QStringLiteral("1001010101"));
    // The profile answer must not carry the password in any form.
    EXPECT_FALSE(profile.contains(QStringLiteral("PASSWORD")));

    // One record with its photo; the password is kept only as an Argon2id hash.
    const QJsonArray records = server.records();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject stored = records.at(0).toObject();
    EXPECT_EQ(stored.value(QStringLiteral("carCode")).toString(), QStringLiteral("粤B54321"));
    const QDir folder(server.dataFolder());
    // The stored photo name resolves to a file under records/ in the data folder.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("records/") +
                                              stored.value(QStringLiteral("photo")).toString())));
    server.stop();
}

TEST(DevServerData, DataFolderIsPrivateAndPasswordsAreArgon2idHashes) {
    QTemporaryDir data;
    DevServer server;
    ASSERT_TRUE(server.startIn(data.path())) << qPrintable(server.errorText());
    EXPECT_EQ(
        postForm(server, QStringLiteral("/kvrx/UserDo/register.do"),
                 {{"username", "13700003333"}, {"password", "keep_me_2"}, {"showname", "钱七"}})
            .value("code")
            .toInt(),
        1);
    server.stop();

    // 0x0077 covers Qt's read, write and execute flags for group and others. None may be set on
    // the data folder.
    EXPECT_EQ(QFileInfo(data.path()).permissions() & 0x0077, 0) << "folder open to others";
    // Walks every file, hidden ones included, in every subfolder of the data folder.
    QDirIterator it(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // No file may be readable or writable by group or others.
        EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions())
            << qPrintable(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The plain password must not appear in any file the server wrote.
        EXPECT_FALSE(file.readAll().contains("keep_me_2")) << qPrintable(path);
    }
    devserver::DataStore store(data.path());
    ASSERT_TRUE(store.isOpen());
    // The stored hash is in the encoded Argon2id form, which begins with the algorithm, version
    // and memory parameter.
    EXPECT_TRUE(store.accountByName(QStringLiteral("13700003333"))
                    ->value(QStringLiteral("passwordHash"))
                    .toString()
                    .startsWith(QStringLiteral("$argon2id$v=19$m=")));
}

TEST(DevServerData, BrokenFormsAndUnsafeImageNames) {
    DevServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorText());
    int status = 0;
    // A multipart body whose boundary never appears is refused as a bad request.
    server.call("POST", QStringLiteral("/kvrx/User/Login.do"), "garbage", &status,
                "multipart/form-data; boundary=XYZ");
    // The body "garbage" never contains the boundary XYZ, so the request is refused as 400.
    EXPECT_EQ(status, 400);
    const QByteArray truncated = "--XYZ\r\nContent-Disposition: form-data; name=\"username\"\r\n";
    // A part that starts but has no closing boundary is also a 400.
    server.call("POST", QStringLiteral("/kvrx/User/Login.do"), truncated, &status,
                "multipart/form-data; boundary=XYZ");
    EXPECT_EQ(status, 400);
    // A form without the fields gets the server's refusal.
    const QByteArray empty = "--XYZ--\r\n";
    const QJsonObject refused =
        QJsonDocument::fromJson(server.call("POST", QStringLiteral("/kvrx/User/Login.do"), empty,
                                            &status, "multipart/form-data; boundary=XYZ"))
            .object();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(refused.value(QStringLiteral("code")).toInt(), 2);

    // An encoded "../", a hidden file name and a missing file all get 404, so nothing outside the
    // image folder is served.
    for (const char *path : {"/imgs/..%2Fstore.json", "/imgs/.hidden", "/imgs/none.png"}) {
        server.call("GET", QString::fromLatin1(path), QByteArray(), &status);
        EXPECT_EQ(status, 404) << path;
    }
    // The demo image that ships with the server is served normally.
    server.call("GET", QStringLiteral("/imgs/advert1.png"), QByteArray(), &status);
    EXPECT_EQ(status, 200);
}

} // namespace
} // namespace kestrune::test
