// The push device token where the keyring refuses: kept in a file only the user may read,
// so the next start binds the same channel and the pushes sent meanwhile arrive; the user
// is told once. When the keyring serves again, the token moves back into it.
#include "account/device_token_keeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "account/keyring_notice.h"
#include "account/secure_store.h"
#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/push_client.h"
#include "tools/devserver/push_gateway.h"

namespace kestrune::test {
namespace {

const QString kApiKey = QStringLiteral("TestKey0123456789abcdefX");
const QStringList kEntries{QString::fromLatin1(kPushDeviceTokenKey)};

// A keyring kept in memory across "starts" (each start makes a new store on it); it
// refuses everything while `refusing` is set, as a cancelled prompt does.
struct Keyring {
    QHash<QString, QString> values;
    bool refusing = false;
};

class KeyringBackend : public SecretBackend {
public:
    explicit KeyringBackend(Keyring &keyring) : m_keyring(keyring) {}
    void read(const QString &key, Reply reply) override {
        if (m_keyring.refusing)
            reply(Answer::Refused, QStringLiteral("the user cancelled"));
        else if (m_keyring.values.contains(key))
            reply(Answer::Done, m_keyring.values.value(key));
        else
            reply(Answer::NotFound, QString());
    }
    void write(const QString &key, const std::optional<QString> &value, Reply reply) override {
        if (m_keyring.refusing) {
            reply(Answer::Refused, QStringLiteral("the user cancelled"));
            return;
        }
        if (value)
            m_keyring.values.insert(key, *value);
        else
            m_keyring.values.remove(key);
        reply(Answer::Done, QString());
    }

private:
    Keyring &m_keyring;
};

// One start of the application as far as the token goes: its store, its keeper installed.
struct Start {
    Start(Keyring &keyring, const QString &folder)
        : store(kEntries, std::make_unique<KeyringBackend>(keyring)), keeper(store, folder) {
        keeper.install();
    }
    SecureStore store;
    DeviceTokenKeeper keeper;
};

class DeviceTokenFile : public ::testing::Test {
protected:
    QString tokenFile() const {
        return QDir(m_settings.path()).filePath(QStringLiteral("push_device_token"));
    }
    QTemporaryDir m_settings;
    Keyring m_keyring;
};

TEST_F(DeviceTokenFile, ARefusingKeyringKeepsTheTokenInAPrivateFileAcrossStarts) {
    m_keyring.refusing = true;
    QByteArray first;
    {
        Start start(m_keyring, m_settings.path());
        QSignalSpy inFile(&start.keeper, &DeviceTokenKeeper::keptInFile);
        first = RemoteNotifications::deviceToken();
        ASSERT_EQ(first.size(), 32);
        EXPECT_TRUE(start.keeper.isInFile());
        EXPECT_EQ(inFile.count(), 1);
        EXPECT_EQ(RemoteNotifications::deviceToken(), first);
        EXPECT_EQ(inFile.count(), 1);
    }
    QFile file(tokenFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), first.toHex());
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    {
        Start next(m_keyring, m_settings.path());
        EXPECT_EQ(RemoteNotifications::deviceToken(), first);
    }

    // The keyring serves again: the token goes back into it, then the file goes.
    m_keyring.refusing = false;
    {
        Start served(m_keyring, m_settings.path());
        EXPECT_EQ(RemoteNotifications::deviceToken(), first);
        served.store.waitForPendingWrites();
    }
    EXPECT_EQ(m_keyring.values.value(kEntries[0]), QString::fromLatin1(first.toHex()));
    {
        Start later(m_keyring, m_settings.path());
        EXPECT_EQ(RemoteNotifications::deviceToken(), first);
    }
    EXPECT_FALSE(QFileInfo::exists(tokenFile()));
}

// A keyring that refuses only the write (a prompt answered "Cancel" after the token was
// made) also leaves the token in the file.
TEST_F(DeviceTokenFile, ARefusedWriteMovesTheTokenToTheFile) {
    auto backend = std::make_unique<KeyringBackend>(m_keyring);
    SecureStore store(kEntries, std::move(backend));
    DeviceTokenKeeper keeper(store, m_settings.path());
    keeper.install();
    m_keyring.refusing = true;
    const QByteArray token = RemoteNotifications::deviceToken();
    store.waitForPendingWrites();
    EXPECT_TRUE(keeper.isInFile());
    QFile file(tokenFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), token.toHex());
}

TEST_F(DeviceTokenFile, TheUserIsToldOnceThatTheTokenIsInAFile) {
    AppWindow window;
    window.makeKeyAndVisible();
    m_keyring.refusing = true;
    Start start(m_keyring, m_settings.path());
    QObject context;
    tellWhenPasswordsCannotBeRemembered(start.store, &context, &start.keeper);
    RemoteNotifications::deviceToken();
    start.store.setValue(QString::fromLatin1(kLoginPasswordKey), QStringLiteral("pw"));
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView *alert = AlertView::visibleAlerts().at(0);
    EXPECT_EQ(alert->message(), QString::fromUtf8(kDeviceTokenInFileMessage));
    alert->clickButtonAtIndex(0);
}

// What the file is for: a push sent while the application was closed arrives at the next
// start, because that start binds the same channel.
TEST_F(DeviceTokenFile, APushSentWhileClosedArrivesAtTheNextStart) {
    QHttpServer http;
    devserver::PushGateway gateway(&http, kApiKey);
    auto *tcp = new QTcpServer(&http);
    ASSERT_TRUE(tcp->listen(QHostAddress::LocalHost));
    http.bind(tcp);
    const QUrl gatewayUrl(QStringLiteral("ws://127.0.0.1:%1/push").arg(tcp->serverPort()));
    m_keyring.refusing = true;
    QList<QVariantMap> delivered;
    const auto reporter = QObject::connect(
        &RemoteNotifications::shared(), &RemoteNotifications::remoteNotificationReceivedWithHandler,
        [&](const QVariantMap &payload, const FetchCompletionHandler &done) {
            delivered << payload;
            done(FetchResult::NewData);
        });
    const auto bind = [&] {
        PushClient &client = PushClient::shared();
        client.reset();
        client.setGatewayUrl(gatewayUrl);
        client.registerChannel({}, kApiKey, 1, true);
        client.registerDeviceToken(RemoteNotifications::deviceToken());
        std::optional<QVariantMap> result;
        bool done = false;
        client.bindChannelWithCompleteHandler(
            [&](const std::optional<QVariantMap> &r, const QString &) {
                result = r;
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        return result.value_or(QVariantMap()).value(QStringLiteral("channel_id")).toString();
    };
    QString channel;
    {
        Start start(m_keyring, m_settings.path());
        channel = bind();
        ASSERT_FALSE(channel.isEmpty());
        PushClient::shared().reset(); // the application ends
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.connectedChannelCount() == 0; }, 5000));
    EXPECT_EQ(gateway
                  .send({{"channel_id", channel},
                         {"apiKey", kApiKey},
                         {"title", QStringLiteral("关闭时发出")},
                         {"alert", "a"}})
                  .value("code")
                  .toInt(),
              1);
    {
        Start next(m_keyring, m_settings.path());
        EXPECT_EQ(bind(), channel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, 5000));
        EXPECT_EQ(delivered.at(0).value("title").toString(), QStringLiteral("关闭时发出"));
        PushClient::shared().reset();
    }
    QObject::disconnect(reporter);
}

} // namespace
} // namespace kestrune::test
