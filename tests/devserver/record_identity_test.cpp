// Vehicle records on the local server: one row per record identity, whatever the client
// sends again, and a data folder left clean after a crash.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/devserver/form_post.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::FormFile;
using test::postForm;

const QString kUpload = QStringLiteral("/kvrx/CarStatic/createApp.do");

QList<QPair<QString, QString>> recordFields(const QString &uuid, const QString &plate) {
    return {{QStringLiteral("user_id"), QStringLiteral("17")},
            {QStringLiteral("carCode"), plate},
            {QStringLiteral("carColor"), QStringLiteral("蓝牌")},
            {QStringLiteral("uuid"), uuid},
            {QStringLiteral("takepictime"), QStringLiteral("2026-12-14 09:30:00")}};
}

FormFile photo(char fill) {
    return FormFile{QStringLiteral("img1"), QStringLiteral("global_key_20261214093000.jpg"),
                    QByteArray(2048, fill)};
}

QStringList photosIn(const DevServer &server) {
    return QDir(server.dataFolder() + QStringLiteral("/records"))
        .entryList({QStringLiteral("*.jpg")}, QDir::Files);
}

// Sends an upload and goes away without waiting for the answer, as a client whose request
// timed out.
bool uploadAndGiveUp(const DevServer &server, const QString &uuid, const QString &plate) {
    const Form form = makeForm(recordFields(uuid, plate), {photo('t')});
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(httpPost(kUpload, form));
    const bool sent = socket.waitForBytesWritten(5000);
    socket.abort();
    return sent;
}

TEST(DevServerRecords, ARecordSentAgainIsStoredOnce) {
    DevServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorText());
    const QString uuid = QStringLiteral("5F1C2A7E-0B44-4C1D-9E6A-3D2B8C7F1A90");

    const QJsonObject first =
        postForm(server, kUpload, recordFields(uuid, "粤B12345"), {photo('a')});
    ASSERT_EQ(first.value("code").toInt(), 1);
    // Again as it was, again with the identity in lower case, again with other contents:
    // each is answered as a success and names the record already kept.
    const QString sameIdentity[] = {uuid, uuid.toLower()};
    for (const QString &again : sameIdentity) {
        const QJsonObject answer =
            postForm(server, kUpload, recordFields(again, "粤B99999"), {photo('b')});
        EXPECT_EQ(answer.value("code").toInt(), 1) << qPrintable(again);
        EXPECT_EQ(answer.value("data").toObject().value("id").toString(),
                  first.value("data").toObject().value("id").toString());
    }
    QJsonArray records = server.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).toObject().value("carCode").toString(), QStringLiteral("粤B12345"));
    EXPECT_EQ(photosIn(server).size(), 1);

    // The client timed out while the server was still answering, then sends it again.
    server.setSwitch(QStringLiteral("CarStatic/createApp.do"),
                     {QStringLiteral("normal"), {}, {}, 30000});
    const QString late = QStringLiteral("0D7B3E11-6C2F-4A85-B0E4-9A1F2C3D4E5F");
    ASSERT_TRUE(uploadAndGiveUp(server, late, "粤B22222"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.records().size() == 2; }, 10000));
    ASSERT_TRUE(server.reset());
    EXPECT_EQ(postForm(server, kUpload, recordFields(late, "粤B22222"), {photo('c')})
                  .value("code")
                  .toInt(),
              1);
    records = server.records();
    EXPECT_EQ(records.size(), 2);
    EXPECT_EQ(photosIn(server).size(), 2);

    // Records without an identity are each new.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(postForm(server, kUpload, recordFields(QString(), "粤B33333"), {photo('d')})
                      .value("code")
                      .toInt(),
                  1);
    EXPECT_EQ(server.records().size(), 4);
    EXPECT_EQ(photosIn(server).size(), 4);

    // The identities are still known after a restart.
    ASSERT_TRUE(server.restart()) << qPrintable(server.errorText());
    EXPECT_EQ(postForm(server, kUpload, recordFields(uuid, "粤B12345"), {photo('e')})
                  .value("code")
                  .toInt(),
              1);
    EXPECT_EQ(server.records().size(), 4);
    EXPECT_EQ(photosIn(server).size(), 4);
}

TEST(DevServerRecords, AStartAfterACrashRemovesLeftOverFiles) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    DevServer server;
    ASSERT_TRUE(server.startIn(data.path())) << qPrintable(server.errorText());
    ASSERT_EQ(
        postForm(server, kUpload,
                 recordFields(QStringLiteral("9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"), "粤B44444"),
                 {photo('k')})
            .value("code")
            .toInt(),
        1);
    server.stop();

    // What a server killed mid-upload leaves: a photo whose record was never committed and
    // the temporary files of unfinished writes, in each folder it writes to.
    const QDir folder(data.path());
    const QStringList leftovers = {
        QStringLiteral("records/3C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E6F.jpg"),
        QStringLiteral("records/.3C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E6F.jpg.4242-0123456789ab.tmp"),
        QStringLiteral(".dept.json.4243-abcdef012345.tmp"),
        QStringLiteral("imgs/.advert1.png.4244-00112233aabb.tmp"),
    };
    for (const QString &name : leftovers) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
        file.write("left over");
    }
    // Files of the store that merely look unusual stay.
    const QStringList kept = {QStringLiteral("records/notes.json"), QStringLiteral("keep.tmp")};
    for (const QString &name : kept) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
        file.write("{}");
    }

    ASSERT_TRUE(server.startIn(data.path())) << qPrintable(server.errorText());
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(folder.filePath(name))) << qPrintable(name);
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(folder.filePath(name))) << qPrintable(name);
    const QJsonArray records = server.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(photosIn(server), QStringList{records.at(0).toObject().value("photo").toString()});
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("dept.json"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("imgs/advert1.png"))));
    server.stop();
}

} // namespace
} // namespace kestrune::test
