#include "platform/push_client.h"
#include "tests/support/wait_until.h"
#include "tools/devserver/push_gateway.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using kestrune::FetchCompletionHandler;
using kestrune::FetchResult;
using kestrune::PushClient;
using kestrune::RemoteNotifications;
using kestrune::devserver::PushGateway;

namespace {

const QString kApiKey = QStringLiteral("TestKey0123456789abcdefX");

QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message) {
    g_log << message;
}

class PushRoad : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = m_server.listen(QHostAddress::LocalHost);
        ASSERT_NE(m_port, 0);
        PushClient::shared().reset();
        PushClient::shared().setGatewayUrl(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/push").arg(m_port)));
    }
    void TearDown() override { PushClient::shared().reset(); }

    // Registers and binds like start-up does; returns the bind result.
    std::optional<QVariantMap> bindWith(const QString &apiKey, QString *error = nullptr) {
        PushClient &client = PushClient::shared();
        client.registerChannel({}, apiKey, 1, true);
        client.registerDeviceToken(RemoteNotifications::deviceToken());
        bool done = false;
        std::optional<QVariantMap> result;
        client.bindChannelWithCompleteHandler(
            [&](const std::optional<QVariantMap> &r, const QString &e) {
                done = true;
                result = r;
                if (error)
                    *error = e;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        return result;
    }

    QJsonObject postSend(const QJsonObject &body) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/push/send").arg(m_port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QHttpServer m_server;
    PushGateway m_gateway{&m_server, kApiKey};
    quint16 m_port = 0;
};

} // namespace

TEST(DeviceToken, IsMadeOnceAndKept) {
    const QByteArray first = RemoteNotifications::deviceToken();
    EXPECT_EQ(first.size(), 32);
    EXPECT_EQ(RemoteNotifications::deviceToken(), first);
    QSignalSpy spy(&RemoteNotifications::shared(), &RemoteNotifications::deviceTokenReceived);
    RemoteNotifications::shared().registerForRemoteNotifications();
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), first);
}

TEST_F(PushRoad, BindAnswersUserAndChannelStableAcrossBinds) {
    const auto first = bindWith(kApiKey);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->value(QStringLiteral("user_id")).toString().isEmpty());
    EXPECT_FALSE(first->value(QStringLiteral("channel_id")).toString().isEmpty());
    EXPECT_TRUE(PushClient::shared().isBound());

    PushClient::shared().reset();
    const auto second = bindWith(kApiKey);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->value(QStringLiteral("channel_id")),
              first->value(QStringLiteral("channel_id")));
    EXPECT_EQ(second->value(QStringLiteral("user_id")), first->value(QStringLiteral("user_id")));
}

TEST_F(PushRoad, WrongApiKeyOrNoGatewayBringsNoResult) {
    QString error;
    EXPECT_FALSE(bindWith(QStringLiteral("WrongKey0123456789abcdef"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(PushClient::shared().isBound());

    PushClient::shared().reset();
    PushClient::shared().setGatewayUrl(QUrl(QStringLiteral("ws://127.0.0.1:1/push")));
    EXPECT_FALSE(bindWith(kApiKey, &error).has_value());
}

TEST_F(PushRoad, SentNotificationArrivesThroughTheDeliveryWithAHandler) {
    const auto binding = bindWith(kApiKey);
    ASSERT_TRUE(binding.has_value());
    QList<QVariantMap> delivered;
    auto connection = QObject::connect(
        &RemoteNotifications::shared(), &RemoteNotifications::remoteNotificationReceivedWithHandler,
        [&](const QVariantMap &payload, const FetchCompletionHandler &done) {
            delivered << payload;
            done(FetchResult::NewData);
        });
    QSignalSpy withoutHandler(&RemoteNotifications::shared(),
                              &RemoteNotifications::remoteNotificationReceived);

    const QJsonObject byChannel = postSend({{"channel_id", binding->value("channel_id").toString()},
                                            {"title", "t1"},
                                            {"alert", "a1"}});
    EXPECT_EQ(byChannel.value("code").toInt(), 1);
    m_gateway.setUserChannelResolver([&](const QString &appUser) {
        return appUser == QLatin1String("17") ? binding->value("channel_id").toString() : QString();
    });
    EXPECT_EQ(
        postSend({{"user_id", "17"},
                  {"payload", QJsonObject{{"title", "t2"}, {"aps", QJsonObject{{"alert", "a2"}}}}}})
            .value("code")
            .toInt(),
        1);
    EXPECT_EQ(postSend({{"user_id", "18"}, {"title", "x"}}).value("code").toInt(), 2);

    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, 5000));
    EXPECT_EQ(delivered[0].value("title").toString(), QStringLiteral("t1"));
    EXPECT_EQ(delivered[0].value("aps").toMap().value("alert").toString(), QStringLiteral("a1"));
    EXPECT_EQ(delivered[1].value("title").toString(), QStringLiteral("t2"));
    EXPECT_EQ(withoutHandler.count(), 0);
    QObject::disconnect(connection);
}

TEST_F(PushRoad, NotificationForAnAbsentChannelWaitsForTheNextBind) {
    const auto binding = bindWith(kApiKey);
    ASSERT_TRUE(binding.has_value());
    PushClient::shared().reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.connectedChannelCount() == 0; }, 5000));
    EXPECT_EQ(m_gateway
                  .send({{"channel_id", binding->value("channel_id").toString()},
                         {"title", "later"},
                         {"alert", "a"}})
                  .value("code")
                  .toInt(),
              1);
    QSignalSpy spy(&RemoteNotifications::shared(),
                   &RemoteNotifications::remoteNotificationReceivedWithHandler);
    ASSERT_TRUE(bindWith(kApiKey).has_value());
    ASSERT_TRUE(spy.count() == 1 || spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toMap().value("title").toString(), QStringLiteral("later"));
}

TEST_F(PushRoad, LaunchPayloadIsOnlyHandedToTheClient) {
    QSignalSpy delivered(&RemoteNotifications::shared(),
                         &RemoteNotifications::remoteNotificationReceivedWithHandler);
    const QVariantMap payload{{"title", "launch"}};
    PushClient::shared().registerChannel(
        {{QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey"), payload}}, kApiKey, 1,
        true);
    ASSERT_EQ(PushClient::shared().handledNotifications().size(), 1);
    EXPECT_EQ(PushClient::shared().handledNotifications().at(0), payload);
    ASSERT_TRUE(kestrune::test::postedEventsDelivered());
    EXPECT_EQ(delivered.count(), 0);
}

TEST_F(PushRoad, NeitherApiKeyNorDeviceTokenIsLogged) {
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const auto binding = bindWith(kApiKey);
    QString error;
    PushClient::shared().reset();
    bindWith(QStringLiteral("WrongKey0123456789abcdef"), &error);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    ASSERT_TRUE(binding.has_value());
    const QString token = QString::fromLatin1(RemoteNotifications::deviceToken().toHex());
    for (const QString &line : g_log) {
        EXPECT_FALSE(line.contains(kApiKey)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("WrongKey"))) << line.toStdString();
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
    }
}
