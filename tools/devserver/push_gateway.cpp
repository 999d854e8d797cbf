/*
 * Runs the push gateway on a QHttpServer. An HTTP route and WebSocket upgrades feed one table of
 * channels, keyed by a digit id derived from the device token, and a second table of live sockets
 * used for ping timing. A bind attaches a socket to its channel and flushes that channel's queue.
 * send resolves the addressed channels, deliver stores and queues each notification, and flush
 * writes the ones not yet sent on the current connection; an ack removes a notification from the
 * queue and the store. The constructor restores the stored notifications and starts the ping and
 * prune timers.
 */
#include "tools/devserver/push_gateway.h"

#include <QCryptographicHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include "tools/devserver/data_store.h"

namespace kestrune::devserver {

namespace {

// A channel is removed only on a sweep after it passes the idle limit, so it can outlive the limit
// by up to one minute.
constexpr int kPruneIntervalMs = 60 * 1000;

// Reads the first 8 digest bytes as a big-endian integer, folds the value below
// 9000000000000000000 and adds 1000000000000000000, so the result is always a 19-digit string; the
// same text always gives the same digits.
QString digitsFromHash(const QByteArray &text) {
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    const quint64 value = qFromBigEndian<quint64>(hash.constData()) % 9000000000000000000ULL;
    return QString::number(value + 1000000000000000000ULL);
}

// data is attached only when it is non-empty, so error replies carry just code and msg.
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
    // {"title":"T","alert":"A"} becomes {"title":"T","aps":{"alert":"A"}}; title is left out when
    // it is absent.
    payload.insert(QStringLiteral("aps"),
                   QJsonObject{{QStringLiteral("alert"), request.value(QStringLiteral("alert"))}});
    return payload;
}

// Compares the SHA-256 digests of both keys. An empty configured key never matches, so with no key
// set every bind and send is refused.
bool sameKey(const QString &given, const QString &expected) {
    const QByteArray a = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Sha256);
    return !expected.isEmpty() && a == b;
}

} // namespace

PushGateway::PushGateway(QHttpServer *server, const QString &apiKey, DataStore *store,
                         QObject *parent)
    : QObject(parent), m_server(server), m_apiKey(apiKey), m_store(store),
      m_pingTimer(new QTimer(this)), m_pruneTimer(new QTimer(this)) {
    // Every lastActivityMs and lastHeardMs value is a number of milliseconds since this start.
    m_clock.start();
    m_server->route(QStringLiteral("/push/send"), QHttpServerRequest::Method::Post,
                    [this](const QHttpServerRequest &request) {
                        QJsonParseError error;
                        const QJsonDocument body = QJsonDocument::fromJson(request.body(), &error);
                        // A body that does not parse, or is not an object, is answered here with
                        // 400 before send sees it.
                        if (error.error != QJsonParseError::NoError || !body.isObject())
                            return QHttpServerResponse(
                                reply(2, QStringLiteral("request body is not a JSON object")),
                                QHttpServerResponder::StatusCode::BadRequest);
                        const QJsonObject answer = send(body.object());
                        // Only the key refusal maps to 403; every other reply, failures included,
                        // goes out with 200 and carries its code in the body.
                        const bool refusedKey = answer.value(QStringLiteral("msg")).toString() ==
                                                QLatin1String("invalid api key");
                        return QHttpServerResponse(
                            answer, refusedKey ? QHttpServerResponder::StatusCode::Forbidden
                                               : QHttpServerResponder::StatusCode::Ok);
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
    // acceptSockets drains all pending connections each time this signal fires.
    connect(m_server, &QHttpServer::newWebSocketConnection, this, &PushGateway::acceptSockets);

    // Notifications that were never acknowledged before the last stop wait for their
    // channels.
    if (m_store) {
        // Each restored notification goes back into its channel's queue marked unsent. Its channel
        // has no socket and is stamped now, so it is flushed when the device binds or pruned after
        // the idle limit.
        for (const PendingPush &pending : m_store->pendingPushes()) {
            Channel &channel = m_channels[pending.channelId];
            channel.waiting.append({pending.id, pending.message, false});
            channel.lastActivityMs = m_clock.elapsed();
        }
        // New ids start above every stored one, because acknowledgement and store removal match
        // notifications by id.
        m_nextId = m_store->maxPendingPushId() + 1;
    }

    connect(m_pingTimer, &QTimer::timeout, this, &PushGateway::pingAll);
    // The interval defaults to 30000 ms; setPingInterval restarts this timer.
    m_pingTimer->start(m_pingIntervalMs);
    connect(m_pruneTimer, &QTimer::timeout, this, &PushGateway::pruneIdleChannels);
    m_pruneTimer->start(kPruneIntervalMs);
}

void PushGateway::setUserChannelResolver(std::function<QString(const QString &)> resolver) {
    m_resolver = std::move(resolver);
}

void PushGateway::setPingInterval(int milliseconds) {
    // The interval is clamped to at least 10 ms; restarting the timer makes it count from now.
    m_pingIntervalMs = std::max(10, milliseconds);
    m_pingTimer->start(m_pingIntervalMs);
}

QString PushGateway::channelIdFor(const QString &deviceToken) {
    // Only the token feeds the channel id, so a device that binds again finds its existing channel
    // and queue.
    return digitsFromHash("channel:" + deviceToken.toUtf8());
}

QString PushGateway::userIdFor(const QString &apiKey, const QString &deviceToken) {
    // The key is mixed in and the prefixes differ, so a token's user id never equals its channel
    // id's input text.
    return digitsFromHash("user:" + apiKey.toUtf8() + ':' + deviceToken.toUtf8());
}

int PushGateway::connectedChannelCount() const {
    // Counts channels whose QPointer is still set; the pointer becomes null once its socket is
    // deleted.
    int count = 0;
    for (const Channel &channel : m_channels)
        count += channel.socket ? 1 : 0;
    return count;
}

int PushGateway::queuedCount(const QString &channelId) const {
    const auto it = m_channels.constFind(channelId);
    return it == m_channels.cend() ? 0 : int(it->waiting.size());
}

qint64 PushGateway::droppedCount(const QString &channelId) const {
    const auto it = m_channels.constFind(channelId);
    return it == m_channels.cend() ? 0 : it->dropped;
}

void PushGateway::acceptSockets() {
    while (m_server->hasPendingWebSocketConnections()) {
        // Releasing the socket from its owning pointer and parenting it to the gateway keeps it
        // alive until the deleteLater that follows its disconnect.
        QWebSocket *socket = m_server->nextPendingWebSocketConnection().release();
        socket->setParent(this);
        // Over-long messages close the connection (close code 1009).
        socket->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
        // A new socket counts as heard now, so the first ping sweep does not drop it.
        m_sockets.insert(socket, {m_clock.elapsed()});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onMessage(socket, text); });
        connect(socket, &QWebSocket::pong, this, [this, socket] {
            // pingAll may already have dropped this socket; the guard stops operator[] from
            // inserting it again.
            if (m_sockets.contains(socket))
                m_sockets[socket].lastHeardMs = m_clock.elapsed();
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sockets.remove(socket);
            // Deletion is deferred, so the channel still points at the socket here and gets
            // stamped. Once the socket is deleted the QPointer clears and the channel can be
            // pruned.
            const QString channelId = channelOf(socket);
            if (!channelId.isEmpty())
                m_channels[channelId].lastActivityMs = m_clock.elapsed();
            socket->deleteLater();
        });
    }
}

QString PushGateway::channelOf(QWebSocket *socket) const {
    // Scans every channel in turn; returns empty for a socket that never bound or was replaced by
    // a newer bind.
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        if (it->socket == socket)
            return it.key();
    }
    return QString();
}

void PushGateway::onMessage(QWebSocket *socket, const QString &text) {
    // Any text message, even one of an unknown type, counts as a sign of life.
    if (m_sockets.contains(socket))
        m_sockets[socket].lastHeardMs = m_clock.elapsed();
    // Invalid JSON gives an empty object, so its type is empty and the message is ignored.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("bind"))
        bind(socket, message);
    else if (type == QLatin1String("ack"))
        acknowledge(socket, message.value(QStringLiteral("id")).toVariant().toLongLong());
}

void PushGateway::bind(QWebSocket *socket, const QJsonObject &message) {
    const QString apiKey = message.value(QStringLiteral("apiKey")).toString();
    const QString token = message.value(QStringLiteral("deviceToken")).toString();
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("bind")}};
    // A missing token is reported ahead of a wrong key.
    if (!sameKey(apiKey, m_apiKey) || token.isEmpty()) {
        answer.insert(QStringLiteral("error"), token.isEmpty()
                                                   ? QStringLiteral("missing device token")
                                                   : QStringLiteral("invalid api key"));
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson()));
        return;
    }
    const QString channelId = channelIdFor(token);
    // operator[] creates the channel on its first bind.
    Channel &channel = m_channels[channelId];
    channel.userId = userIdFor(apiKey, token);
    if (channel.socket && channel.socket != socket)
        channel.socket->close(); // the newest connection of a device wins
    channel.socket = socket;
    channel.lastActivityMs = m_clock.elapsed();
    // Whatever was not acknowledged goes out again on this connection.
    for (Queued &queued : channel.waiting)
        queued.sentOnThisConnection = false;
    // The bind reply is sent before flush, so the client sees its ids before any queued
    // notification.
    answer.insert(QStringLiteral("result"),
                  QJsonObject{{QStringLiteral("user_id"), channel.userId},
                              {QStringLiteral("channel_id"), channelId},
                              {QStringLiteral("app_id"), QStringLiteral("kestrune")}});
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson()));
    emit channelBound(channelId);
    flush(channel);
}

void PushGateway::acknowledge(QWebSocket *socket, qint64 id) {
    // Only the socket currently held by a channel can acknowledge; acks from any other socket are
    // ignored.
    const QString channelId = channelOf(socket);
    if (channelId.isEmpty())
        return;
    Channel &channel = m_channels[channelId];
    channel.lastActivityMs = m_clock.elapsed();
    const qsizetype before = channel.waiting.size();
    // The store is touched only if something was actually removed, so a repeated or unknown ack
    // changes nothing.
    channel.waiting.removeIf([id](const Queued &queued) { return queued.id == id; });
    if (channel.waiting.size() != before && m_store)
        m_store->removePendingPush(id);
}

QJsonObject PushGateway::send(const QJsonObject &request) {
    if (!sameKey(request.value(QStringLiteral("apiKey")).toString(), m_apiKey))
        return reply(2, QStringLiteral("invalid api key"));
    QStringList targets;
    if (request.contains(QStringLiteral("channel_id"))) {
        // toVariant lets the id arrive as either a JSON number or a string.
        targets << request.value(QStringLiteral("channel_id")).toVariant().toString();
    } else if (request.contains(QStringLiteral("push_user_id"))) {
        const QString pushUser =
            request.value(QStringLiteral("push_user_id")).toVariant().toString();
        // One push_user_id can match several channels; an empty one matches none.
        for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
            if (!pushUser.isEmpty() && it->userId == pushUser)
                targets << it.key();
    } else if (request.contains(QStringLiteral("user_id"))) {
        const QString appUser = request.value(QStringLiteral("user_id")).toVariant().toString();
        // Without a resolver, user_id addressing finds nothing.
        const QString channel = m_resolver ? m_resolver(appUser) : QString();
        if (!channel.isEmpty())
            targets << channel;
    } else {
        // Never every channel at once: a send names its receiver.
        return reply(2, QStringLiteral("a push needs channel_id, push_user_id or user_id"));
    }
    // Known channels stay even without a live socket; their notifications wait in the queue until
    // the device binds.
    targets.removeIf([this](const QString &id) { return !m_channels.contains(id); });
    if (targets.isEmpty())
        return reply(2, QStringLiteral("no bound push channel for this address"));
    const QJsonObject payload = payloadOf(request);
    for (const QString &id : targets) {
        if (!deliver(id, payload))
            return reply(0, QStringLiteral("the notification could not be kept"));
    }
    return reply(1, QString(),
                 QJsonObject{{QStringLiteral("channels"), QJsonArray::fromStringList(targets)}});
}

bool PushGateway::deliver(const QString &channelId, const QJsonObject &payload) {
    Channel &channel = m_channels[channelId];
    const qint64 id = m_nextId++;
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("notification")},
                              {QStringLiteral("id"), id},
                              {QStringLiteral("payload"), payload}};
    // The notification is stored before it is queued. If the store refuses, nothing is queued and
    // send reports code 0.
    if (m_store && !m_store->addPendingPush({id, channelId, message}))
        return false;
    // Trims to one below kMaxQueued before appending: with 100 waiting, the oldest leaves both the
    // queue and the store, dropped becomes 1, and the append brings the count back to 100.
    while (channel.waiting.size() >= kMaxQueued) {
        if (m_store)
            m_store->removePendingPush(channel.waiting.first().id);
        channel.waiting.removeFirst();
        ++channel.dropped;
    }
    channel.waiting.append({id, message, false});
    emit notificationSent(channelId, payload);
    // Sends at once when the channel is connected; otherwise the notification waits for the next
    // bind.
    flush(channel);
    return true;
}

void PushGateway::flush(Channel &channel) {
    // Writes only to a connected socket; a closing or deleted socket leaves the queue untouched.
    if (!channel.socket || channel.socket->state() != QAbstractSocket::ConnectedState)
        return;
    for (Queued &queued : channel.waiting) {
        if (queued.sentOnThisConnection)
            continue;
        channel.socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(queued.message).toJson(QJsonDocument::Compact)));
        // The entry stays queued until it is acknowledged; the flag only stops it from being
        // resent on this connection.
        queued.sentOnThisConnection = true;
    }
}

void PushGateway::pingAll() {
    const qint64 nowMs = m_clock.elapsed();
    // Iterates over a copy of the keys, because entries are removed inside the loop.
    const QList<QWebSocket *> sockets = m_sockets.keys();
    for (QWebSocket *socket : sockets) {
        // With the 30000 ms default, a socket silent for more than 60000 ms is aborted instead of
        // pinged.
        if (nowMs - m_sockets.value(socket).lastHeardMs > 2LL * m_pingIntervalMs) {
            // Silent for two rounds: a half-open connection would swallow notifications.
            m_sockets.remove(socket);
            // The socket leaves the table first, so its pong and disconnected handlers find
            // nothing to update.
            socket->abort();
            continue;
        }
        socket->ping();
    }
}

void PushGateway::pruneIdleChannels() {
    const qint64 nowMs = m_clock.elapsed();
    m_channels.removeIf([this, nowMs](QHash<QString, Channel>::iterator it) {
        // A channel with a live socket is never pruned; any other goes once it has been idle
        // longer than m_idleLimitMs, which is seven days by default.
        if (it->socket || nowMs - it->lastActivityMs <= m_idleLimitMs)
            return false;
        if (m_store) {
            // The stored copies are removed too, or they would bring the channel back on the next
            // restart.
            for (const Queued &queued : it->waiting)
                m_store->removePendingPush(queued.id);
        }
        return true;
    });
}

} // namespace kestrune::devserver
