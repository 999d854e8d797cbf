/*
 * Two process-wide singletons. RemoteNotifications keeps the device token, the badge and the
 * enabled notification types, and re-emits local and remote notifications as signals. PushClient
 * keeps a WebSocket to a push gateway, binds the device there, and passes each notification the
 * gateway sends through RemoteNotifications, acknowledging it afterwards. A bind needs three
 * things first: registerChannel() for the API key, registerDeviceToken(), and a valid gateway URL.
 * Bind handlers wait in m_pendingBinds until the gateway answers or the socket drops. While a
 * connection is wanted, a dropped socket is reopened after a fixed delay. reset() clears all of
 * this state.
 */
#include "platform/push_client.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <QWebSocket>

namespace kestrune {

Q_LOGGING_CATEGORY(lcPush, "kestrune.push")

namespace {

const QString kDeviceTokenKey = QStringLiteral("platform/pushDeviceToken");
constexpr int kReconnectDelayMs = 3000;

void sendJson(QWebSocket *socket, const QJsonObject &object) {
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace

// ---- RemoteNotifications ----------------------------------------------------------

RemoteNotifications &RemoteNotifications::shared() {
    // Created on first use and parented to the application object.
    static RemoteNotifications *instance = new RemoteNotifications(QCoreApplication::instance());
    return *instance;
}

RemoteNotifications::RemoteNotifications(QObject *parent) : QObject(parent) {
    // Registered so that LocalNotification values can be carried through queued signal
    // connections.
    qRegisterMetaType<LocalNotification>();
}

namespace {

constexpr int kDeviceTokenBytes = 32;

RemoteNotifications::DeviceTokenStore &deviceTokenStore() {
    static RemoteNotifications::DeviceTokenStore store;
    return store;
}

QByteArray &tokenOfThisRun() {
    static QByteArray token;
    return token;
}

// A token an earlier version left in the plain settings file, taken out of it.
QByteArray takeLegacyToken() {
    QSettings settings;
    if (!settings.contains(kDeviceTokenKey))
        return QByteArray();
    const QByteArray token = settings.value(kDeviceTokenKey).toByteArray();
    settings.remove(kDeviceTokenKey);
    settings.sync();
    return token;
}

} // namespace

QString RemoteNotifications::legacyDeviceTokenKey() {
    return kDeviceTokenKey;
}

void RemoteNotifications::setDeviceTokenStore(DeviceTokenStore store) {
    deviceTokenStore() = std::move(store);
}

QByteArray RemoteNotifications::deviceToken() {
    const DeviceTokenStore &store = deviceTokenStore();
    // The legacy value is read on every call, so the settings file loses it even when a stored
    // token wins.
    const QByteArray legacy = takeLegacyToken();
    // Without a read callback, the token of this run serves as the stored one.
    QByteArray token = store.read ? store.read() : tokenOfThisRun();
    // A stored 32-byte token wins, then a 32-byte legacy token, and otherwise 32 fresh random
    // bytes. For example, an empty store with a 16-byte legacy value gets a new random token.
    if (token.size() != kDeviceTokenBytes && legacy.size() == kDeviceTokenBytes) {
        token = legacy;
    } else if (token.size() != kDeviceTokenBytes) {
        token.resize(kDeviceTokenBytes);
        for (char &c : token)
            c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    tokenOfThisRun() = token;
    // The store is written only when it does not already hold this exact token.
    if (store.write && (!store.read || store.read() != token))
        store.write(token);
    return token;
}

void RemoteNotifications::registerUserNotificationSettings(int types) {
    // Bits other than badge, sound and alert are dropped.
    m_enabledTypes = types & (NotificationBadge | NotificationSound | NotificationAlert);
    // Queued, so listeners get the signal after the caller has returned.
    QMetaObject::invokeMethod(
        this, [this] { emit notificationSettingsRegistered(m_enabledTypes); },
        Qt::QueuedConnection);
}

void RemoteNotifications::registerForRemoteNotifications() {
    // The token is worked out only when the queued call runs, not at the moment of registration.
    QMetaObject::invokeMethod(
        this, [this] { emit deviceTokenReceived(deviceToken()); }, Qt::QueuedConnection);
}

void RemoteNotifications::setApplicationIconBadgeNumber(int number) {
    // Negative numbers become 0, and badgeChanged is emitted even when the value is unchanged.
    m_badge = std::max(0, number);
    emit badgeChanged(m_badge);
}

void RemoteNotifications::scheduleLocalNotification(const LocalNotification &notification) {
    // An invalid or past fire date fires on the next event-loop turn. The delay is capped at one
    // day so it fits in an int, so a date two days ahead still fires after 24 hours.
    const qint64 delay =
        notification.fireDate.isValid()
            ? std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(notification.fireDate))
            : 0;
    QTimer::singleShot(static_cast<int>(std::min<qint64>(delay, 24LL * 3600 * 1000)), this,
                       [this, notification] { emit localNotificationReceived(notification); });
}

void RemoteNotifications::deliverRemoteNotification(const QVariantMap &payload,
                                                    FetchCompletionHandler reported) {
    // The handler given to listeners first emits fetchCompleted, then calls the caller's callback
    // if there is one.
    emit remoteNotificationReceivedWithHandler(
        payload, [this, reported = std::move(reported)](FetchResult result) {
            emit fetchCompleted(result);
            if (reported)
                reported(result);
        });
}

void RemoteNotifications::deliverRemoteNotificationWithoutHandler(const QVariantMap &payload) {
    emit remoteNotificationReceived(payload);
}

// ---- PushClient -------------------------------------------------------------------

PushClient &PushClient::shared() {
    static PushClient *instance = new PushClient(QCoreApplication::instance());
    return *instance;
}

PushClient::PushClient(QObject *parent) : QObject(parent), m_reconnectTimer(new QTimer(this)) {
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setInterval(kReconnectDelayMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_wantConnection)
            openSocket();
    });
}

void PushClient::setGatewayUrl(const QUrl &url) {
    if (url == m_gatewayUrl)
        return;
    m_gatewayUrl = url;
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
        m_bound = false;
    }
}

void PushClient::registerChannel(const QVariantMap &launchOptions, const QString &apiKey,
                                 int pushMode, bool isDebug) {
    m_apiKey = apiKey;
    m_pushMode = pushMode;
    m_debug = isDebug;
    // A notification that launched the app is handled at once, but only when it is a map.
    const QVariant launchPayload =
        launchOptions.value(QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey"));
    if (launchPayload.typeId() == QMetaType::QVariantMap)
        handleNotification(launchPayload.toMap());
    qCInfo(lcPush) << "push channel registered, mode" << pushMode;
}

void PushClient::registerDeviceToken(const QByteArray &token) {
    m_deviceToken = token;
}

void PushClient::bindChannelWithCompleteHandler(BindHandler handler) {
    // The checks run in order, so only the first missing prerequisite is reported.
    QString problem;
    if (m_apiKey.isEmpty())
        problem = QStringLiteral("push channel is not registered");
    else if (m_deviceToken.isEmpty())
        problem = QStringLiteral("no device token");
    else if (!m_gatewayUrl.isValid())
        problem = QStringLiteral("no push gateway");
    if (!problem.isEmpty()) {
        // Failures are reported through a queued call, so the handler never runs before this
        // method returns, just as on success.
        QMetaObject::invokeMethod(
            this, [handler, problem] { handler(std::nullopt, problem); }, Qt::QueuedConnection);
        return;
    }
    m_pendingBinds.append(std::move(handler));
    m_wantConnection = true;
    // When connected, the bind is sent at once. With no socket, one is opened and binds once it
    // connects. A socket that is still connecting binds on connected, so the handler just waits.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        sendBind();
    else if (!m_socket)
        openSocket();
}

void PushClient::openSocket() {
    if (m_socket)
        m_socket->deleteLater();
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket *socket = m_socket;
    // Each handler compares its socket with m_socket, so a replaced socket that lives on until
    // deleteLater is ignored.
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == m_socket)
            sendBind();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == m_socket)
            onTextMessage(text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket != m_socket)
            return;
        m_socket->deleteLater();
        m_socket = nullptr;
        const bool wasBound = m_bound;
        m_bound = false;
        // Waiting binds fail when the socket drops, but connectionLost is emitted only if a bind
        // had succeeded.
        if (!m_pendingBinds.isEmpty())
            finishBind(std::nullopt, QStringLiteral("push gateway unreachable"));
        if (wasBound)
            emit connectionLost();
        scheduleReconnect();
    });
    socket->open(m_gatewayUrl);
}

void PushClient::sendBind() {
    // The token is sent as lowercase hex, so 32 bytes become 64 characters.
    sendJson(m_socket, QJsonObject{{QStringLiteral("type"), QStringLiteral("bind")},
                                   {QStringLiteral("apiKey"), m_apiKey},
                                   {QStringLiteral("deviceToken"),
                                    QString::fromLatin1(m_deviceToken.toHex())},
                                   {QStringLiteral("pushMode"), m_pushMode}});
}

void PushClient::onTextMessage(const QString &text) {
    // Text that is not a JSON object gives an empty object and an empty type, so the message is
    // ignored.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("bind")) {
        const QJsonValue result = message.value(QStringLiteral("result"));
        // A result object means the bind succeeded. Anything else is a refusal, and its error text
        // goes to every waiting handler.
        if (result.isObject()) {
            m_bound = true;
            const QVariantMap map = result.toObject().toVariantMap();
            emit bound(map);
            finishBind(map, QString());
        } else {
            finishBind(std::nullopt, message.value(QStringLiteral("error")).toString());
            // A refused bind keeps no connection open.
            m_wantConnection = false;
            if (m_socket)
                m_socket->close();
        }
    } else if (type == QLatin1String("notification")) {
        const QVariantMap payload =
            message.value(QStringLiteral("payload")).toObject().toVariantMap();
        // Acknowledged once the application reports it kept: one it could not store (a full
        // disk) stays with the gateway, which sends it again at the next binding.
        QPointer<QWebSocket> socket(m_socket);
        const QJsonValue id = message.value(QStringLiteral("id"));
        RemoteNotifications::shared().deliverRemoteNotification(
            payload, [this, socket, id](FetchResult result) {
                // There is no acknowledgement for Failed, or when the socket that delivered the
                // notification has been deleted or replaced since.
                if (result == FetchResult::Failed || !socket || socket != m_socket)
                    return;
                sendJson(socket, QJsonObject{{QStringLiteral("type"), QStringLiteral("ack")},
                                             {QStringLiteral("id"), id}});
            });
    }
}

void PushClient::finishBind(const std::optional<QVariantMap> &result, const QString &error) {
    // The list is swapped out before the handlers run. A handler that binds again is therefore
    // queued for the next answer and is not called in this loop.
    const QList<BindHandler> handlers = std::exchange(m_pendingBinds, {});
    for (const BindHandler &handler : handlers)
        handler(result, error);
}

void PushClient::scheduleReconnect() {
    // At most one reconnect is pending at a time, and the timer's slot checks m_wantConnection
    // again when it fires.
    if (m_wantConnection && !m_reconnectTimer->isActive())
        m_reconnectTimer->start();
}

void PushClient::handleNotification(const QVariantMap &payload) {
    // Each handled payload is kept in m_handled until reset().
    m_handled.append(payload);
    emit notificationHandled(payload);
}

void PushClient::showLocalNotificationAtFront(const LocalNotification &notification,
                                              const QString &identifierKey) {
    Q_UNUSED(identifierKey);
    // Without a presenter, only the signal reports the notification.
    if (m_presenter)
        m_presenter(notification);
    emit localNotificationShown(notification);
}

void PushClient::setForegroundPresenter(ForegroundPresenter presenter) {
    m_presenter = std::move(presenter);
}

void PushClient::reset() {
    m_wantConnection = false;
    m_reconnectTimer->stop();
    // Aborting emits disconnected(), whose handler may already clear m_socket.
    if (QWebSocket *socket = m_socket) {
        // m_socket is cleared before the abort, so the disconnected handler sees a different
        // socket and returns without failing binds or scheduling a reconnect.
        m_socket = nullptr;
        socket->abort();
        socket->deleteLater();
    }
    m_bound = false;
    // Waiting bind handlers are dropped without being called.
    m_pendingBinds.clear();
    m_handled.clear();
    m_apiKey.clear();
    m_deviceToken.clear();
}

} // namespace kestrune
