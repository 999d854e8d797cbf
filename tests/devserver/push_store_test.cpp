// The local server's push gateway keeps unacknowledged notifications in its store, so a
// restart of the server loses none.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include "net/app_settings.h"
#include "tests/support/dev_server.h"

namespace kestrune::test {
namespace {

using test::DevServer;

// Both binds send this same device token, which lets the second bind reach the channel of the
// first.
const QString kToken = QStringLiteral("00112233445566778899aabbccddeeff");

// Binds the device's channel; returns the messages received after the bind answer.
struct Device {
    QWebSocket socket;
    // Every text frame the server sends, parsed as a JSON object, in arrival order. A frame that
    // is not an object becomes an empty object.
    QList<QJsonObject> received;

    // Connects the frame handler before opening, so no frame is missed. It sends a bind and takes
    // channel_id from the first frame received. An empty string means the connection or the answer
    // timed out. Each call adds one more handler, so it is called once per Device.
    QString bind(const DevServer &server) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            received << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        socket.open(QUrl(QStringLiteral("ws://%1/push/ws").arg(server.address())));
        if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; },
                             5000))
            return QString();
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"type", "bind"},
                                      {"apiKey", QString::fromLatin1(kDefaultPushApiKey)},
                                      {"deviceToken", kToken}})
                .toJson()));
        // The first frame is the bind answer, so later notifications sit at index 1 and onward.
        if (!QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000))
            return QString();
        return received.first().value("result").toObject().value("channel_id").toString();
    }
};

TEST(DevServerPush, UnacknowledgedNotificationSurvivesARestart) {
    QTemporaryDir data;
    DevServer server;
    ASSERT_TRUE(server.startIn(data.path())) << qPrintable(server.errorText());
    QString channel;
    {
        // Leaving this scope destroys the device, and with it the socket, without an ack.
        Device device;
        channel = device.bind(server);
        ASSERT_FALSE(channel.isEmpty());
        int status = 0;
        // Sends one notification to the channel through the server's HTTP push endpoint.
        const QByteArray answer = server.call(
            "POST", QStringLiteral("/push/send"),
            QJsonDocument(QJsonObject{{"apiKey", QString::fromLatin1(kDefaultPushApiKey)},
                                      {"channel_id", channel},
                                      {"title", QStringLiteral("重启之后")}})
                .toJson(),
            &status);
        ASSERT_EQ(status, 200) << answer.constData();
        // Two frames: the bind answer and the notification.
        ASSERT_TRUE(QTest::qWaitFor([&] { return device.received.size() == 2; }, 5000));
        // No acknowledgement: the device goes away with it unread.
    }
    ASSERT_TRUE(server.restart()) << qPrintable(server.errorText());
    Device again;
    // The same token gets the same channel after the restart.
    ASSERT_EQ(again.bind(server), channel);
    // The unacknowledged notification is delivered again, right after the new bind answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.received.size() == 2; }, 5000));
    const QJsonObject notification = again.received.at(1);
    EXPECT_EQ(notification.value("type").toString(), QStringLiteral("notification"));
    EXPECT_EQ(notification.value("payload").toObject().value("title").toString(),
              QStringLiteral("重启之后"));
    // The ack names the notification by the id it arrived with.
    again.socket.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", "ack"}, {"id", notification.value("id")}}).toJson()));
    // An empty write buffer means the ack was handed to the socket before it is closed. It does
    // not show that the server processed it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.socket.bytesToWrite() == 0; }, 5000));
    again.socket.close();
    server.stop();
}

} // namespace
} // namespace kestrune::test
