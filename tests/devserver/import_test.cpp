// A data folder left by an older server (store.json, records as JSON files) is imported
// once; its SHA-256 password hashes still log in and are replaced by Argon2id hashes.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/devserver/form_post.h"
#include "tools/devserver/data_store.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::loginFields;
using test::postForm;

// Writes the object as indented JSON. ASSERT_TRUE in a void helper returns only from this helper
// when the open fails, which marks the test failed while the caller carries on.
void writeJson(const QString &path, const QJsonObject &object) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

// The old server's store: one account (password "old_pass1"), a session, a push binding.
void writeOldStore(const QDir &folder) {
    // The hash is SHA-256 over the salt bytes followed by the password, hex-encoded. The import
    // has to accept this form at login.
    const QByteArray salt = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const QByteArray hash =
        QCryptographicHash::hash(salt + "old_pass1", QCryptographicHash::Sha256).toHex();
    // The account is laid out with the old store's keys. The profile's ID matches userid 150, so
    // the login below can return 150.
    const QJsonObject account{
        {"userid", 150},
        {"username", "13600001111"},
        {"salt", QString::fromLatin1(salt)},
        {"passwordHash", QString::fromLatin1(hash)},
        {"profile", QJsonObject{{"ID", 150}, {"SHOWNAME", QStringLiteral("孙八")}}}};
    // nextUserId is 205, well above the only id, 150. A user registered after the import therefore
    // shows whether the counter was carried over (205) or worked out from the accounts (151, for
    // example).
    writeJson(folder.filePath("store.json"),
              {{"accounts", QJsonObject{{"150", account}}},
               {"nextUserId", 205},
               {"sessions", QJsonObject{{"150", "old-session"}}},
               {"pushBindings", QJsonObject{{"150", QJsonObject{{"baidu_userid", "9001"},
                                                                {"baidu_channelid", "8001"}}}}}});
    // mkpath also returns true when records/ already exists, so a second call on the same folder
    // still passes.
    ASSERT_TRUE(folder.mkpath("records"));
    // One record file with a photo name. The photo itself is never written, so only the record's
    // fields are checked after the import.
    writeJson(folder.filePath("records/r1.json"), {{"id", "r1"},
                                                   {"receivedAt", "2026-03-08 14:05:00"},
                                                   {"photo", "r1.jpg"},
                                                   {"carCode", QStringLiteral("粤B12345")}});
}

// The server imports at its first start and renames store.json. A second start with a fresh
// store.json must leave the database as it is.
TEST(DevServerImport, OldStoreIsImportedOnceAndItsHashesUpgradedAtLogin) {
    QTemporaryDir data;
    const QDir folder(data.path());
    writeOldStore(folder);
    DevServer server;
    ASSERT_TRUE(server.startIn(data.path())) << qPrintable(server.errorText());

    const QJsonObject login =
        postForm(server, QStringLiteral("/kvrx/User/Login.do"),
                 loginFields(QStringLiteral("13600001111"), QStringLiteral("old_pass1")));
    // Code 1 is a successful login. The server's msg is printed when it is not.
    EXPECT_EQ(login.value("code").toInt(), 1) << login.value("msg").toString().toStdString();
    EXPECT_EQ(login.value("userid").toInteger(), 150);
    // A wrong password against the imported SHA-256 hash must still be refused, with code 2.
    EXPECT_EQ(postForm(server, QStringLiteral("/kvrx/User/Login.do"),
                       loginFields(QStringLiteral("13600001111"), QStringLiteral("wrong_pass")))
                  .value("code")
                  .toInt(),
              2);
    // User ids go on from the old counter; the old record and binding are there.
    const QJsonObject registered =
        postForm(server, QStringLiteral("/kvrx/UserDo/register.do"),
                 {{"username", "13600002222"}, {"password", "new_pass1"}, {"showname", "周九"}});
    // 205 shows the new account took its id from the old nextUserId.
    EXPECT_EQ(registered.value("data").toObject().value("userid").toInteger(), 205);
    const QJsonArray records = server.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).toObject().value("carCode").toString(), QStringLiteral("粤B12345"));
    // The old push binding's channel id shows up as a field of the account's profile details.
    const QJsonObject details =
        postForm(server, QStringLiteral("/kvrx/User/useDetailsApp.do"), {{"user_id", "150"}});
    EXPECT_EQ(details.value("data").toObject().value("BAIDU_CHANNELID").toString(),
              QStringLiteral("8001"));
    // The server is stopped before the store is opened directly below, so only one of them holds
    // it at a time.
    server.stop();

    // After the import, store.json is renamed to store.json.imported rather than deleted.
    EXPECT_FALSE(QFile::exists(folder.filePath("store.json")));
    EXPECT_TRUE(QFile::exists(folder.filePath("store.json.imported")));
    {
        // The scope closes this DataStore before the server starts again on the same folder.
        devserver::DataStore store(data.path());
        ASSERT_TRUE(store.isOpen());
        // The successful login replaced the old SHA-256 hash with an Argon2id hash.
        EXPECT_TRUE(store.accountByName(QStringLiteral("13600001111"))
                        ->value("passwordHash")
                        .toString()
                        .startsWith(QStringLiteral("$argon2id$")));
        EXPECT_EQ(store.accountCount(), 3); // the demo account, the old one, the new one
    }

    // A store.json that turns up again is not imported over the database.
    writeOldStore(folder);
    // writeOldStore has just put store.json back, with the old SHA-256 hash. The login still
    // succeeds, and the single record shows the reappeared store was not imported a second time.
    ASSERT_TRUE(server.startIn(data.path())) << qPrintable(server.errorText());
    EXPECT_EQ(postForm(server, QStringLiteral("/kvrx/User/Login.do"),
                       loginFields(QStringLiteral("13600001111"), QStringLiteral("old_pass1")))
                  .value("code")
                  .toInt(),
              1);
    EXPECT_EQ(server.records().size(), 1);
    server.stop();
}

} // namespace
} // namespace kestrune::test
