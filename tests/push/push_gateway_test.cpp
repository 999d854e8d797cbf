/*
 * Drives the push path end to end against a PushGateway mounted on a local QHttpServer. PushClient
 * binds the device to a channel over a WebSocket, the gateway sends notifications to that channel,
 * and RemoteNotifications emits each one with a completion handler. The FetchResult passed to that
 * handler decides whether the gateway counts the notification as acknowledged and takes it off the
 * channel's queue. Other tests call the gateway directly or use hand-made clients to check keys,
 * addressing, re-delivery, queue bounds, idle pruning, pings and message size. PushClient is
 * shared, so the fixture resets it in both SetUp and TearDown.
 */
#include "platform/push_client.h"
#include "tests/support/wait_until.h"
#include "tools/devserver/push_gateway.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace kestrune::test {

using devserver::PushGateway;

namespace {

// The key the gateway is built with; bindWith and postSend use it unless a test passes another
// one.
const QString kApiKey = QStringLiteral("TestKey0123456789abcdefX");

// Hex form of the device token, as sent in a bind message and as taken by
// PushGateway::channelIdFor.
QString deviceTokenHex() {
    return QString::fromLatin1(RemoteNotifications::deviceToken().toHex());
}

QString toText(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A WebSocket client that binds the device's channel by hand and never acknowledges.
struct SilentClient {
    // Receives the gateway's raw frames; notifications sent here are read but never acknowledged.
    QWebSocket socket;
    // Every parsed message in arrival order, the bind answer included.
    QList<QJsonObject> received;

    // Connects the listener before opening, so the bind answer can't arrive unseen. Success means
    // connected within 5 s and some reply to the bind within another 5 s. The reply's content
    // isn't checked.
    bool bind(quint16 port) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            received << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/push/ws").arg(port)));
        if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; },
                             5000))
            return false;
        socket.sendTextMessage(
            toText({{"type", "bind"}, {"apiKey", kApiKey}, {"deviceToken", deviceTokenHex()}}));
        return QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000);
    }
    // Counts only notification messages, leaving out the bind answer.
    int notifications() const {
        return int(std::count_if(received.cbegin(), received.cend(), [](const QJsonObject &m) {
            return m.value("type").toString() == QLatin1String("notification");
        }));
    }
};

// A TCP connection that upgrades to a WebSocket by hand, for what a real client never
// does (stay silent to pings, send unmasked frames).
struct RawWebSocket {
    QTcpSocket socket;

    // Sends the upgrade request by hand and reads until the blank line that ends the headers. It
    // succeeds only on status 101. After this the socket sends nothing, not even pong frames.
    bool upgrade(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return false;
        socket.write(QStringLiteral("GET /push/ws HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                                    "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                    "Sec-WebSocket-Version: 13\r\n\r\n")
                         .arg(port)
                         .toLatin1());
        QByteArray answer;
        while (!answer.contains("\r\n\r\n")) {
            if (!QTest::qWaitFor([&] { return socket.bytesAvailable() > 0; }, 5000))
                return false;
            answer += socket.readAll();
        }
        return answer.startsWith("HTTP/1.1 101");
    }
    // Reading and throwing away incoming bytes keeps the socket's buffer drained while it waits
    // for the gateway to close the connection.
    bool closedByPeer(int timeoutMs = 10000) {
        return QTest::qWaitFor(
            [&] {
                socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
    }
};

// Collects each message while captureLog is the installed Qt message handler.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message) {
    g_log << message;
}

class PushRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // listen returns 0 on failure, which the next line turns into a failed setup.
        m_port = m_server.listen(QHostAddress::LocalHost);
        ASSERT_NE(m_port, 0);
        // Clears any binding a previous test left on the shared client before pointing it at this
        // test's port.
        PushClient::shared().reset();
        PushClient::shared().setGatewayUrl(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/push").arg(m_port)));
        // Reports each delivery as the application does once it stored the message.
        m_reporter = QObject::connect(
            &RemoteNotifications::shared(),
            &RemoteNotifications::remoteNotificationReceivedWithHandler,
            [this](const QVariantMap &, const FetchCompletionHandler &done) { done(m_report); });
    }
    // The reporter lambda captures this, so it must be disconnected before the fixture is
    // destroyed; otherwise a later delivery on the shared object would call into a dead fixture.
    void TearDown() override {
        QObject::disconnect(m_reporter);
        PushClient::shared().reset();
    }

    // Registers and binds like start-up does; returns the bind result.
    std::optional<QVariantMap> bindWith(const QString &apiKey, QString *error = nullptr) {
        // Mirrors start-up: register with no launch options, give the device token, then bind. The
        // callback records the result and error, and the caller gets no value on failure or on a 5
        // s timeout.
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

    // POSTs a send with the gateway's key (unless the body names a key of its own).
    QJsonObject postSend(QJsonObject body, int *status = nullptr) {
        // The key is added only when the body has none, so tests can send a wrong or empty key.
        if (!body.contains("apiKey"))
            body.insert("apiKey", kApiKey);
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/push/send").arg(m_port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
        // deleteLater defers deletion to the event loop, so the reply is still readable in the
        // next lines.
        reply->deleteLater();
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // Declared before m_gateway, so the server exists when the gateway is built on it.
    QHttpServer m_server;
    PushGateway m_gateway{&m_server, kApiKey};
    quint16 m_port = 0;
    // What the reporter answers for each delivery; Failed makes the gateway keep the notification
    // queued.
    FetchResult m_report = FetchResult::NewData;
    QMetaObject::Connection m_reporter;
};

} // namespace

// The token is 32 bytes, stays the same across calls, and registering for notifications emits that
// same token asynchronously.
TEST(DeviceToken, IsMadeOnceAndKept) {
    const QByteArray first = RemoteNotifications::deviceToken();
    EXPECT_EQ(first.size(), 32);
    EXPECT_EQ(RemoteNotifications::deviceToken(), first);
    QSignalSpy spy(&RemoteNotifications::shared(), &RemoteNotifications::deviceTokenReceived);
    RemoteNotifications::shared().registerForRemoteNotifications();
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), first);
}

// After a reset, binding again with the same device token must give back the same channel_id and
// user_id.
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

// A wrong key gives no result, an error text and no binding. A gateway URL on port 1, where
// nothing listens, also gives no result.
TEST_F(PushRoad, WrongApiKeyOrNoGatewayBringsNoResult) {
    QString error;
    EXPECT_FALSE(bindWith(QStringLiteral("WrongKey0123456789abcdef"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(PushClient::shared().isBound());

    PushClient::shared().reset();
    PushClient::shared().setGatewayUrl(QUrl(QStringLiteral("ws://127.0.0.1:1/push")));
    EXPECT_FALSE(bindWith(kApiKey, &error).has_value());
}

// Checks both addressing modes: channel_id with top-level title and alert, and user_id turned into
// a channel by the resolver, with a nested payload. Code 1 means accepted and 2 means refused.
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
    // Only app user "17" maps to the bound channel. Any other user gets an empty string, which the
    // gateway refuses, as the user "18" send shows.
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

    // Only two of the three sends were accepted, and they arrive in send order. The first send's
    // alert is found under aps, as the application reads it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, 5000));
    EXPECT_EQ(delivered[0].value("title").toString(), QStringLiteral("t1"));
    EXPECT_EQ(delivered[0].value("aps").toMap().value("alert").toString(), QStringLiteral("a1"));
    EXPECT_EQ(delivered[1].value("title").toString(), QStringLiteral("t2"));
    // Deliveries go only through the signal that carries a handler.
    EXPECT_EQ(withoutHandler.count(), 0);
    QObject::disconnect(connection);
}

// With the client reset and its channel disconnected, a direct send is still accepted and queued,
// then delivered once the device binds again.
TEST_F(PushRoad, NotificationForAnAbsentChannelWaitsForTheNextBind) {
    const auto binding = bindWith(kApiKey);
    ASSERT_TRUE(binding.has_value());
    PushClient::shared().reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.connectedChannelCount() == 0; }, 5000));
    EXPECT_EQ(m_gateway
                  .send({{"channel_id", binding->value("channel_id").toString()},
                         {"apiKey", kApiKey},
                         {"title", "later"},
                         {"alert", "a"}})
                  .value("code")
                  .toInt(),
              1);
    QSignalSpy spy(&RemoteNotifications::shared(),
                   &RemoteNotifications::remoteNotificationReceivedWithHandler);
    ASSERT_TRUE(bindWith(kApiKey).has_value());
    // The delivery may already have happened during bindWith's wait, so the count is checked
    // before waiting.
    ASSERT_TRUE(spy.count() == 1 || spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toMap().value("title").toString(), QStringLiteral("later"));
}

// A notification in the launch options is stored in handledNotifications and is not emitted, even
// after pending posted events have run.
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

// Captures every message with debug output enabled for all categories through a good bind and a
// refused one. The filter rules and the old handler are restored before any ASSERT, so an early
// return can't leave them installed.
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

// A wrong key gives code 2 with HTTP 403, an empty key gives code 2, and a send with no channel_id
// or user_id is refused. A proper send is delivered, and the reporter's NewData empties the queue.
TEST_F(PushRoad, SendsNeedTheKeyAndAnAddress) {
    const auto binding = bindWith(kApiKey);
    ASSERT_TRUE(binding.has_value());
    QSignalSpy delivered(&RemoteNotifications::shared(),
                         &RemoteNotifications::remoteNotificationReceivedWithHandler);
    int status = 0;
    const QString channel = binding->value("channel_id").toString();
    EXPECT_EQ(postSend({{"channel_id", channel}, {"apiKey", "WrongKey"}, {"title", "x"}}, &status)
                  .value("code")
                  .toInt(),
              2);
    EXPECT_EQ(status, 403);
    EXPECT_EQ(postSend({{"channel_id", channel}, {"apiKey", ""}, {"title", "x"}}, &status)
                  .value("code")
                  .toInt(),
              2);
    // No address is no longer "everyone".
    EXPECT_EQ(postSend({{"title", "to all"}, {"alert", "a"}}).value("code").toInt(), 2);
    EXPECT_EQ(postSend({{"channel_id", channel}, {"title", "mine"}}).value("code").toInt(), 1);
    ASSERT_TRUE(delivered.count() == 1 || delivered.wait(5000));
    EXPECT_EQ(delivered.at(0).at(0).toMap().value("title").toString(), QStringLiteral("mine"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.queuedCount(channel) == 0; }, 5000));
}

// SilentClient binds with the same device token, so channelIdFor gives the channel PushClient will
// later bind. The notification reaches it, but closing without an acknowledgement leaves it
// queued. The real client's bind then receives it again and acknowledges it.
TEST_F(PushRoad, UnacknowledgedNotificationIsSentAgainOnTheNextBind) {
    SilentClient silent;
    ASSERT_TRUE(silent.bind(m_port));
    const QString channel = PushGateway::channelIdFor(deviceTokenHex());
    EXPECT_EQ(postSend({{"channel_id", channel}, {"title", "again"}}).value("code").toInt(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.notifications() == 1; }, 5000));
    silent.socket.close(); // gone before acknowledging
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.connectedChannelCount() == 0; }, 5000));
    EXPECT_EQ(m_gateway.queuedCount(channel), 1);

    QSignalSpy delivered(&RemoteNotifications::shared(),
                         &RemoteNotifications::remoteNotificationReceivedWithHandler);
    ASSERT_TRUE(bindWith(kApiKey).has_value());
    ASSERT_TRUE(delivered.count() == 1 || delivered.wait(5000));
    EXPECT_EQ(delivered.at(0).at(0).toMap().value("title").toString(), QStringLiteral("again"));
    // The application acknowledged it this time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.queuedCount(channel) == 0; }, 5000));
}

// A message the application could not store (a full disk) is not acknowledged: the
// gateway keeps it and sends it again at the next binding, when it can be kept.
TEST_F(PushRoad, AMessageThatCouldNotBeStoredIsNotAcknowledged) {
    const auto binding = bindWith(kApiKey);
    ASSERT_TRUE(binding.has_value());
    const QString channel = binding->value("channel_id").toString();
    QSignalSpy delivered(&RemoteNotifications::shared(),
                         &RemoteNotifications::remoteNotificationReceivedWithHandler);
    // From here the reporter answers Failed, so the gateway must keep "full" queued.
    m_report = FetchResult::Failed;
    EXPECT_EQ(postSend({{"channel_id", channel}, {"title", "full"}}).value("code").toInt(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.count() == 1; }, 5000));
    // A second one is kept and acknowledged; acknowledgements reach the gateway in order, so
    // once the second is off the queue, the first would be too had it been acknowledged.
    m_report = FetchResult::NewData;
    EXPECT_EQ(postSend({{"channel_id", channel}, {"title", "kept"}}).value("code").toInt(), 1);
    // Wait until at least one item leaves the queue, then require exactly one left: "kept" was
    // acknowledged and "full" was not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.queuedCount(channel) < 2; }, 5000));
    EXPECT_EQ(m_gateway.queuedCount(channel), 1);

    PushClient::shared().reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.connectedChannelCount() == 0; }, 5000));
    ASSERT_TRUE(bindWith(kApiKey).has_value());
    // The three deliveries are full, kept, then full again after the new bind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.count() == 3; }, 5000));
    EXPECT_EQ(delivered.at(2).at(0).toMap().value("title").toString(), QStringLiteral("full"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.queuedCount(channel) == 0; }, 5000));
}

// While the channel is disconnected, kMaxQueued + 5 sends leave kMaxQueued items queued and count
// 5 as dropped. A 60 s idle limit keeps the just-used channel bound, and a limit of -1 prunes it.
TEST_F(PushRoad, QueuesAreBoundedAndIdleChannelsPruned) {
    ASSERT_TRUE(bindWith(kApiKey).has_value());
    const QString channel = PushGateway::channelIdFor(deviceTokenHex());
    PushClient::shared().reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gateway.connectedChannelCount() == 0; }, 5000));
    for (int i = 0; i < PushGateway::kMaxQueued + 5; ++i)
        m_gateway.send(
            {{"channel_id", channel}, {"apiKey", kApiKey}, {"title", QString::number(i)}});
    EXPECT_EQ(m_gateway.queuedCount(channel), PushGateway::kMaxQueued);
    EXPECT_EQ(m_gateway.droppedCount(channel), 5);

    m_gateway.setIdleLimit(60000);
    m_gateway.pruneIdleChannels();
    EXPECT_TRUE(m_gateway.boundChannels().contains(channel));
    m_gateway.setIdleLimit(-1);
    m_gateway.pruneIdleChannels();
    EXPECT_FALSE(m_gateway.boundChannels().contains(channel));
}

TEST_F(PushRoad, ConnectionsThatStopAnsweringPingsAreDropped) {
    // A 50 ms interval lets the unanswered pings end the connection well within closedByPeer's 10
    // s wait.
    m_gateway.setPingInterval(50);
    RawWebSocket raw;
    ASSERT_TRUE(raw.upgrade(m_port));
    EXPECT_TRUE(raw.closedByPeer());
}

TEST_F(PushRoad, OverlongMessagesCloseTheConnection) {
    QWebSocket big;
    big.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/push/ws").arg(m_port)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return big.state() == QAbstractSocket::ConnectedState; }, 5000));
    // Each 'x' is one byte in UTF-8, so the frame is exactly one byte over kMaxMessageBytes. The
    // gateway must close the connection with CloseCodeTooMuchData.
    big.sendTextMessage(QString(int(PushGateway::kMaxMessageBytes) + 1, QLatin1Char('x')));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return big.state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_EQ(big.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

} // namespace kestrune::test
