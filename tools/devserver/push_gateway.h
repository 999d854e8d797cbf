#pragma once

// The local push gateway: applications bind their push channel over a WebSocket
// ("/push/ws", also "/push"), and "POST /push/send" delivers a notification to a channel.
// Notifications for a channel that is not connected wait until it binds again. The API key and
// device tokens are never logged.

#include <functional>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;
class QWebSocket;

namespace kestrune::devserver {

class PushGateway : public QObject {
    Q_OBJECT
public:
    // Registers the gateway's route and WebSocket handling on the server.
    PushGateway(QHttpServer *server, const QString &apiKey, QObject *parent = nullptr);

    // Finds the push channel bound to an application user id (the server's stored push
    // binding), for sends addressed by "user_id"; empty when there is none.
    void setUserChannelResolver(std::function<QString(const QString &appUserId)> resolver);

    // Sends a request body as "POST /push/send" would; returns the reply object.
    QJsonObject send(const QJsonObject &request);

    int connectedChannelCount() const;
    QStringList boundChannels() const { return m_channels.keys(); }

    // The ids a device token gets (stable, so a re-bind keeps its channel).
    static QString channelIdFor(const QString &deviceToken);
    static QString userIdFor(const QString &apiKey, const QString &deviceToken);

signals:
    void channelBound(const QString &channelId);
    void notificationSent(const QString &channelId, const QJsonObject &payload);

private:
    struct Channel {
        QString userId;
        QPointer<QWebSocket> socket;
        QList<QJsonObject> waiting;
    };

    void acceptSockets();
    void onMessage(QWebSocket *socket, const QString &text);
    void deliver(const QString &channelId, const QJsonObject &payload);
    void flush(Channel &channel);

    QHttpServer *m_server;
    QString m_apiKey;
    QHash<QString, Channel> m_channels;
    std::function<QString(const QString &)> m_resolver;
    qint64 m_nextId = 1;
};

} // namespace kestrune::devserver
