#include "tools/devserver/push_gateway.h"

#include <QCryptographicHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QtEndian>

namespace kestrune::devserver {

namespace {

QString digitsFromHash(const QByteArray &text) {
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    const quint64 value = qFromBigEndian<quint64>(hash.constData()) % 9000000000000000000ULL;
    return QString::number(value + 1000000000000000000ULL);
}

QJsonObject reply(int code, const QString &msg, const QJsonObject &data = {}) {
    QJsonObject object{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
    if (!data.isEmpty())
        object.insert(QStringLiteral("data"), data);
    return object;
}

// The payload to deliver: "payload" as given, or one made of "title" and "alert".
QJsonObject payloadOf(const QJsonObject &request) {
    if (request.value(QStringLiteral("payload")).isObject())
        return request.value(QStringLiteral("payload")).toObject();
    QJsonObject payload;
    if (request.contains(QStringLiteral("title")))
        payload.insert(QStringLiteral("title"), request.value(QStringLiteral("title")));
    payload.insert(QStringLiteral("aps"),
                   QJsonObject{{QStringLiteral("alert"), request.value(QStringLiteral("alert"))}});
    return payload;
}

} // namespace

PushGateway::PushGateway(QHttpServer *server, const QString &apiKey, QObject *parent)
    : QObject(parent), m_server(server), m_apiKey(apiKey) {
    m_server->route(QStringLiteral("/push/send"), QHttpServerRequest::Method::Post,
                    [this](const QHttpServerRequest &request) {
                        QJsonParseError error;
                        const QJsonDocument body = QJsonDocument::fromJson(request.body(), &error);
                        if (error.error != QJsonParseError::NoError || !body.isObject())
                            return QHttpServerResponse(
                                reply(2, QStringLiteral("request body is not a JSON object")));
                        return QHttpServerResponse(send(body.object()));
                    });
    // The server upgrades a WebSocket request only when a route takes it; this one leaves
    // the connection to the WebSocket handling below.
    for (const QString &path : {QStringLiteral("/push/ws"), QStringLiteral("/push")})
        m_server->route(
            path, [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                if (!request.value("upgrade").isEmpty())
                    return;
                responder.write(QByteArray("push channels bind over a WebSocket\n"), "text/plain",
                                QHttpServerResponder::StatusCode::BadRequest);
            });
    connect(m_server, &QHttpServer::newWebSocketConnection, this, &PushGateway::acceptSockets);
}

void PushGateway::setUserChannelResolver(std::function<QString(const QString &)> resolver) {
    m_resolver = std::move(resolver);
}

QString PushGateway::channelIdFor(const QString &deviceToken) {
    return digitsFromHash("channel:" + deviceToken.toUtf8());
}

QString PushGateway::userIdFor(const QString &apiKey, const QString &deviceToken) {
    return digitsFromHash("user:" + apiKey.toUtf8() + ':' + deviceToken.toUtf8());
}

int PushGateway::connectedChannelCount() const {
    int count = 0;
    for (const Channel &channel : m_channels)
        count += channel.socket ? 1 : 0;
    return count;
}

void PushGateway::acceptSockets() {
    while (m_server->hasPendingWebSocketConnections()) {
        QWebSocket *socket = m_server->nextPendingWebSocketConnection().release();
        socket->setParent(this);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void PushGateway::onMessage(QWebSocket *socket, const QString &text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.value(QStringLiteral("type")).toString() != QLatin1String("bind"))
        return; // acknowledgements need nothing
    const QString apiKey = message.value(QStringLiteral("apiKey")).toString();
    const QString token = message.value(QStringLiteral("deviceToken")).toString();
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("bind")}};
    if (apiKey != m_apiKey || token.isEmpty()) {
        answer.insert(QStringLiteral("error"), apiKey != m_apiKey
                                                   ? QStringLiteral("invalid api key")
                                                   : QStringLiteral("missing device token"));
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson()));
        return;
    }
    const QString channelId = channelIdFor(token);
    Channel &channel = m_channels[channelId];
    channel.userId = userIdFor(apiKey, token);
    if (channel.socket && channel.socket != socket)
        channel.socket->close(); // the newest connection of a device wins
    channel.socket = socket;
    answer.insert(QStringLiteral("result"),
                  QJsonObject{{QStringLiteral("user_id"), channel.userId},
                              {QStringLiteral("channel_id"), channelId},
                              {QStringLiteral("app_id"), QStringLiteral("kestrune")}});
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson()));
    emit channelBound(channelId);
    flush(channel);
}

QJsonObject PushGateway::send(const QJsonObject &request) {
    QStringList targets;
    if (request.contains(QStringLiteral("channel_id"))) {
        targets << request.value(QStringLiteral("channel_id")).toVariant().toString();
    } else if (request.contains(QStringLiteral("push_user_id"))) {
        const QString pushUser =
            request.value(QStringLiteral("push_user_id")).toVariant().toString();
        for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
            if (it->userId == pushUser)
                targets << it.key();
    } else if (request.contains(QStringLiteral("user_id"))) {
        const QString appUser = request.value(QStringLiteral("user_id")).toVariant().toString();
        const QString channel = m_resolver ? m_resolver(appUser) : QString();
        if (!channel.isEmpty())
            targets << channel;
    } else {
        targets = m_channels.keys(); // no address: every bound channel
    }
    targets.removeIf([this](const QString &id) { return !m_channels.contains(id); });
    if (targets.isEmpty())
        return reply(2, QStringLiteral("no bound push channel for this address"));
    const QJsonObject payload = payloadOf(request);
    for (const QString &id : targets)
        deliver(id, payload);
    return reply(1, QString(),
                 QJsonObject{{QStringLiteral("channels"), QJsonArray::fromStringList(targets)}});
}

void PushGateway::deliver(const QString &channelId, const QJsonObject &payload) {
    Channel &channel = m_channels[channelId];
    channel.waiting.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("notification")},
                                       {QStringLiteral("id"), m_nextId++},
                                       {QStringLiteral("payload"), payload}});
    emit notificationSent(channelId, payload);
    flush(channel);
}

void PushGateway::flush(Channel &channel) {
    if (!channel.socket || channel.socket->state() != QAbstractSocket::ConnectedState)
        return;
    for (const QJsonObject &message : std::exchange(channel.waiting, {}))
        channel.socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson()));
}

} // namespace kestrune::devserver
