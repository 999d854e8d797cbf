#include "platform/push_client.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <QWebSocket>

namespace kestrune::platform {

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
    static RemoteNotifications *instance = new RemoteNotifications(QCoreApplication::instance());
    return *instance;
}

RemoteNotifications::RemoteNotifications(QObject *parent) : QObject(parent) {
    qRegisterMetaType<LocalNotification>();
}

QByteArray RemoteNotifications::deviceToken() {
    QSettings settings;
    QByteArray token = settings.value(kDeviceTokenKey).toByteArray();
    if (token.size() != 32) {
        token.resize(32);
        for (char &c : token)
            c = static_cast<char>(QRandomGenerator::system()->bounded(256));
        settings.setValue(kDeviceTokenKey, token);
        settings.sync();
    }
    return token;
}

void RemoteNotifications::registerUserNotificationSettings(int types) {
    enabledTypes_ = types & (NotificationBadge | NotificationSound | NotificationAlert);
    QMetaObject::invokeMethod(
        this, [this] { emit notificationSettingsRegistered(enabledTypes_); }, Qt::QueuedConnection);
}

void RemoteNotifications::registerForRemoteNotifications() {
    QMetaObject::invokeMethod(
        this, [this] { emit deviceTokenReceived(deviceToken()); }, Qt::QueuedConnection);
}

void RemoteNotifications::setApplicationIconBadgeNumber(int number) {
    badge_ = std::max(0, number);
    emit badgeChanged(badge_);
}

void RemoteNotifications::scheduleLocalNotification(const LocalNotification &notification) {
    const qint64 delay =
        notification.fireDate.isValid()
            ? std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(notification.fireDate))
            : 0;
    QTimer::singleShot(static_cast<int>(std::min<qint64>(delay, 24LL * 3600 * 1000)), this,
                       [this, notification] { emit localNotificationReceived(notification); });
}

void RemoteNotifications::deliverRemoteNotification(const QVariantMap &payload) {
    emit remoteNotificationReceivedWithHandler(
        payload, [this](FetchResult result) { emit fetchCompleted(result); });
}

void RemoteNotifications::deliverRemoteNotificationWithoutHandler(const QVariantMap &payload) {
    emit remoteNotificationReceived(payload);
}

// ---- PushClient -------------------------------------------------------------------

PushClient &PushClient::shared() {
    static PushClient *instance = new PushClient(QCoreApplication::instance());
    return *instance;
}

PushClient::PushClient(QObject *parent) : QObject(parent), reconnectTimer_(new QTimer(this)) {
    reconnectTimer_->setSingleShot(true);
    reconnectTimer_->setInterval(kReconnectDelayMs);
    connect(reconnectTimer_, &QTimer::timeout, this, [this] {
        if (wantConnection_)
            openSocket();
    });
}

void PushClient::setGatewayUrl(const QUrl &url) {
    if (url == gatewayUrl_)
        return;
    gatewayUrl_ = url;
    if (socket_) {
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
        bound_ = false;
    }
}

void PushClient::registerChannel(const QVariantMap &launchOptions, const QString &apiKey,
                                 int pushMode, bool isDebug) {
    apiKey_ = apiKey;
    pushMode_ = pushMode;
    debug_ = isDebug;
    const QVariant launchPayload =
        launchOptions.value(QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey"));
    if (launchPayload.typeId() == QMetaType::QVariantMap)
        handleNotification(launchPayload.toMap());
    qCInfo(lcPush) << "push channel registered, mode" << pushMode;
}

void PushClient::registerDeviceToken(const QByteArray &token) {
    deviceToken_ = token;
}

void PushClient::bindChannelWithCompleteHandler(BindHandler handler) {
    QString problem;
    if (apiKey_.isEmpty())
        problem = QStringLiteral("push channel is not registered");
    else if (deviceToken_.isEmpty())
        problem = QStringLiteral("no device token");
    else if (!gatewayUrl_.isValid())
        problem = QStringLiteral("no push gateway");
    if (!problem.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [handler, problem] { handler(std::nullopt, problem); }, Qt::QueuedConnection);
        return;
    }
    pendingBinds_.append(std::move(handler));
    wantConnection_ = true;
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        sendBind();
    else if (!socket_)
        openSocket();
}

void PushClient::openSocket() {
    if (socket_)
        socket_->deleteLater();
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket *socket = socket_;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == socket_)
            sendBind();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == socket_)
            onTextMessage(text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket != socket_)
            return;
        socket_->deleteLater();
        socket_ = nullptr;
        const bool wasBound = bound_;
        bound_ = false;
        if (!pendingBinds_.isEmpty())
            finishBind(std::nullopt, QStringLiteral("push gateway unreachable"));
        if (wasBound)
            emit connectionLost();
        scheduleReconnect();
    });
    socket->open(gatewayUrl_);
}

void PushClient::sendBind() {
    sendJson(socket_,
             QJsonObject{{QStringLiteral("type"), QStringLiteral("bind")},
                         {QStringLiteral("apiKey"), apiKey_},
                         {QStringLiteral("deviceToken"), QString::fromLatin1(deviceToken_.toHex())},
                         {QStringLiteral("pushMode"), pushMode_}});
}

void PushClient::onTextMessage(const QString &text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("bind")) {
        const QJsonValue result = message.value(QStringLiteral("result"));
        if (result.isObject()) {
            bound_ = true;
            const QVariantMap map = result.toObject().toVariantMap();
            emit bound(map);
            finishBind(map, QString());
        } else {
            finishBind(std::nullopt, message.value(QStringLiteral("error")).toString());
            // A refused bind keeps no connection open.
            wantConnection_ = false;
            if (socket_)
                socket_->close();
        }
    } else if (type == QLatin1String("notification")) {
        const QVariantMap payload =
            message.value(QStringLiteral("payload")).toObject().toVariantMap();
        sendJson(socket_, QJsonObject{{QStringLiteral("type"), QStringLiteral("ack")},
                                      {QStringLiteral("id"), message.value(QStringLiteral("id"))}});
        RemoteNotifications::shared().deliverRemoteNotification(payload);
    }
}

void PushClient::finishBind(const std::optional<QVariantMap> &result, const QString &error) {
    const QList<BindHandler> handlers = std::exchange(pendingBinds_, {});
    for (const BindHandler &handler : handlers)
        handler(result, error);
}

void PushClient::scheduleReconnect() {
    if (wantConnection_ && !reconnectTimer_->isActive())
        reconnectTimer_->start();
}

void PushClient::handleNotification(const QVariantMap &payload) {
    handled_.append(payload);
    emit notificationHandled(payload);
}

void PushClient::showLocalNotificationAtFront(const LocalNotification &notification,
                                              const QString &identifierKey) {
    Q_UNUSED(identifierKey);
    if (presenter_)
        presenter_(notification);
    emit localNotificationShown(notification);
}

void PushClient::setForegroundPresenter(ForegroundPresenter presenter) {
    presenter_ = std::move(presenter);
}

void PushClient::reset() {
    wantConnection_ = false;
    reconnectTimer_->stop();
    // Aborting emits disconnected(), whose handler may already clear socket_.
    if (QWebSocket *socket = socket_) {
        socket_ = nullptr;
        socket->abort();
        socket->deleteLater();
    }
    bound_ = false;
    pendingBinds_.clear();
    handled_.clear();
    apiKey_.clear();
    deviceToken_.clear();
}

} // namespace kestrune::platform
