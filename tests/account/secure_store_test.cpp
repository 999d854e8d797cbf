// The secure store for real: run through scripts/test.sh, which gives the tests a private
// D-Bus session with an unlocked keyring.
#include "account/secure_store.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include "account/login.h"
#include "tests/support/test_environment.h"

namespace kestrune::test {
namespace {

const QString kPassword = QStringLiteral("pw-secret-4711");
const QString kSession = QStringLiteral("session-secret-0815");

QStringList secureEntries() {
    return {QString::fromLatin1(kUserDictDataKey), QString::fromLatin1(kLoginPasswordKey)};
}

// Files under the test's private home (settings, caches, data) holding the text.
QStringList filesContaining(const QString &secret) {
    QStringList found;
    QDirIterator it(test::privateHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
            found << file.fileName();
    }
    return found;
}

QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message) {
    g_log << message;
}

class SecureStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session: run through scripts/test.sh";
    }
};

TEST_F(SecureStoreTest, SecretsRoundTripThroughTheKeychainOnly) {
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    Login::doLogin(QJsonObject{{"code", 1},
                               {"success", true},
                               {"userid", 17},
                               {"username", "13800138000"},
                               {"sessionid", kSession}});
    Login::setRememberedPassword(kPassword);
    // Served from memory at once, before the keychain has answered.
    EXPECT_EQ(Login::rememberedPassword(), kPassword);
    EXPECT_EQ(Login::getUserInfo().sessionId(), QVariant(kSession));
    SecureStore::shared().waitForPendingWrites();
    qInstallMessageHandler(previous);
    // Whatever the keychain said, no secret reached the log.
    for (const QString &line : g_log) {
        EXPECT_FALSE(line.contains(kPassword)) << qPrintable(line);
        EXPECT_FALSE(line.contains(kSession)) << qPrintable(line);
    }
    if (SecureStore::shared().lastRefusal().contains(QStringLiteral("locked")))
        GTEST_SKIP() << "the session keyring is locked (a login keyring left from an earlier "
                        "run with another password?): "
                     << qPrintable(SecureStore::shared().lastRefusal());
    ASSERT_EQ(SecureStore::shared().refusedWrites(), 0)
        << qPrintable(SecureStore::shared().lastRefusal());

    // A restart: a new store reads the entries back from the keychain.
    {
        SecureStore restarted(secureEntries());
        EXPECT_EQ(restarted.value(QString::fromLatin1(kLoginPasswordKey)), kPassword);
        const std::optional<QString> reply = restarted.value(QString::fromLatin1(kUserDictDataKey));
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->contains(kSession));
        EXPECT_TRUE(reply->contains(QStringLiteral("\"userid\":17")));
    }

    QSettings().sync();
    EXPECT_TRUE(Login::isLogin());
    EXPECT_EQ(filesContaining(kPassword), QStringList());
    EXPECT_EQ(filesContaining(kSession), QStringList());
    for (const QString &key : QSettings().allKeys())
        EXPECT_FALSE(secureEntries().contains(key)) << qPrintable(key);

    // Remember-me off: the password goes, in memory and in the keychain.
    Login::setRememberedPassword(std::nullopt);
    EXPECT_FALSE(Login::rememberedPassword());
    SecureStore::shared().waitForPendingWrites();
    SecureStore restarted(secureEntries());
    EXPECT_FALSE(restarted.value(QString::fromLatin1(kLoginPasswordKey)));
    EXPECT_TRUE(restarted.value(QString::fromLatin1(kUserDictDataKey)));
}

} // namespace
} // namespace kestrune::test
