#pragma once

// The local push gateway: applications bind their push channel over a WebSocket
// ("/push/ws", also "/push"), and "POST /push/send" (with the push API key) delivers a
// notification to an addressed channel. A notification is kept until the application
// acknowledges it ({"type": "ack", "id": ...}); one that was not acknowledged is sent again
// when the channel binds again. Each channel keeps at most kMaxQueued notifications (the
// oldest go first, and are counted). Connected channels are pinged; one that stops
// answering is dropped. Channels idle for longer than the idle limit are pruned. The API
// key and device tokens are never logged.

#include <functional>

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QHttpServer;
class QTimer;
class QWebSocket;

namespace kestrune::devserver {

class DataStore;

class PushGateway : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 100;
    // Largest WebSocket message the gateway takes (binds and acknowledgements are small).
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    // Registers the gateway's routes and WebSocket handling on the server. With a store,
    // unacknowledged notifications survive a restart of the server.
    PushGateway(QHttpServer *server, const QString &apiKey, DataStore *store = nullptr,
                QObject *parent = nullptr);

    // Finds the push channel bound to an application user id (the server's stored push
    // binding), for sends addressed by "user_id"; empty when there is none.
    void setUserChannelResolver(std::function<QString(const QString &appUserId)> resolver);

    // Sends a request body as "POST /push/send" would (the key in "apiKey"); returns the
    // reply object.
    QJsonObject send(const QJsonObject &request);

    // How often connections are pinged; one that has not answered for two intervals is
    // dropped.
    void setPingInterval(int milliseconds);
    // Channels with no connection and no activity for this long are pruned.
    void setIdleLimit(qint64 milliseconds) { m_idleLimitMs = milliseconds; }
    void pruneIdleChannels();

    int connectedChannelCount() const;
    QStringList boundChannels() const { return m_channels.keys(); }
    // Notifications of the channel waiting for an acknowledgement.
    int queuedCount(const QString &channelId) const;
    // Notifications dropped from the channel's full queue.
    qint64 droppedCount(const QString &channelId) const;

    // The ids a device token gets (stable, so a re-bind keeps its channel).
    static QString channelIdFor(const QString &deviceToken);
    static QString userIdFor(const QString &apiKey, const QString &deviceToken);

signals:
    void channelBound(const QString &channelId);
    void notificationSent(const QString &channelId, const QJsonObject &payload);

private:
    struct Queued {
        qint64 id = 0;
        QJsonObject message;
        bool sentOnThisConnection = false;
    };
    struct Channel {
        QString userId;
        QPointer<QWebSocket> socket;
        QList<Queued> waiting;
        qint64 dropped = 0;
        qint64 lastActivityMs = 0;
    };
    struct Liveness {
        qint64 lastHeardMs = 0;
    };

    void acceptSockets();
    void onMessage(QWebSocket *socket, const QString &text);
    void bind(QWebSocket *socket, const QJsonObject &message);
    void acknowledge(QWebSocket *socket, qint64 id);
    // False when the store could not keep the notification.
    bool deliver(const QString &channelId, const QJsonObject &payload);
    void flush(Channel &channel);
    void pingAll();
    QString channelOf(QWebSocket *socket) const;

    QHttpServer *m_server;
    QString m_apiKey;
    DataStore *m_store;
    QHash<QString, Channel> m_channels;
    QHash<QWebSocket *, Liveness> m_sockets;
    std::function<QString(const QString &)> m_resolver;
    qint64 m_nextId = 1;
    QElapsedTimer m_clock;
    QTimer *m_pingTimer;
    QTimer *m_pruneTimer;
    int m_pingIntervalMs = 30000;
    qint64 m_idleLimitMs = 7LL * 24 * 3600 * 1000;
};

} // namespace kestrune::devserver
