#pragma once

// The phone platform's push notifications, as the application sees them:
// - RemoteNotifications: the platform side (notification permission, the device token,
//   the icon badge, local notifications, and the events that deliver notifications);
// - PushClient: the push-service client (registration with the API key, the device token
//   hand-over, channel binding, notification hand-over, foreground local notifications).
// Notifications travel over one WebSocket to a push gateway whose URL the owner sets.
// The API key and the device token are never written to a log.

#include <functional>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class QTimer;
class QWebSocket;

namespace kestrune::platform {

// Notification types of the permission request (badge, sound, alert: 7).
enum NotificationType { NotificationBadge = 1, NotificationSound = 2, NotificationAlert = 4 };

struct LocalNotification {
    QDateTime fireDate;
    QString alertBody;
    int badgeNumber = 0;
    QStringList actions;
    QVariantMap userInfo;
};

// How a delivery with a completion handler ends (the "new data" report).
enum class FetchResult { NewData, NoData, Failed };
using FetchCompletionHandler = std::function<void(FetchResult)>;

class RemoteNotifications : public QObject {
    Q_OBJECT
public:
    static RemoteNotifications &shared();

    // Asks for the permission to show notifications; answered by notificationSettingsRegistered.
    void registerUserNotificationSettings(int types);
    // Answers with deviceTokenReceived: a token made on the first registration and kept.
    void registerForRemoteNotifications();
    int enabledTypes() const { return enabledTypes_; }

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int number);

    // A local notification fires at its date (at once when the date has passed).
    void scheduleLocalNotification(const LocalNotification &notification);

    // The platform's deliveries, used by the push transport: a notification for the
    // running application goes through the delivery with a completion handler.
    void deliverRemoteNotification(const QVariantMap &payload);
    void deliverRemoteNotificationWithoutHandler(const QVariantMap &payload);

    // The kept device token (made when absent).
    static QByteArray deviceToken();

signals:
    void notificationSettingsRegistered(int types);
    void deviceTokenReceived(const QByteArray &token);
    void remoteRegistrationFailed(const QString &reason);
    void remoteNotificationReceived(const QVariantMap &payload);
    void remoteNotificationReceivedWithHandler(const QVariantMap &payload,
                                               const kestrune::platform::FetchCompletionHandler &h);
    void localNotificationReceived(const kestrune::platform::LocalNotification &notification);
    void badgeChanged(int number);
    // Reported by a completion handler.
    void fetchCompleted(kestrune::platform::FetchResult result);

private:
    explicit RemoteNotifications(QObject *parent = nullptr);
    int enabledTypes_ = 0;
    int badge_ = 0;
};

class PushClient : public QObject {
    Q_OBJECT
public:
    // (result, error): the result holds at least "user_id" and "channel_id".
    using BindHandler =
        std::function<void(const std::optional<QVariantMap> &result, const QString &error)>;
    using ForegroundPresenter = std::function<void(const LocalNotification &)>;

    static PushClient &shared();

    // The gateway's WebSocket address (a setting of the application).
    void setGatewayUrl(const QUrl &url);
    QUrl gatewayUrl() const { return gatewayUrl_; }

    // Registers the channel: the API key is kept for binding; push mode and debug flag are
    // remembered. A remote notification in the launch options is handed over.
    void registerChannel(const QVariantMap &launchOptions, const QString &apiKey, int pushMode,
                         bool isDebug);
    void registerDeviceToken(const QByteArray &token);
    // Binds the channel at the gateway; the handler runs once, on the main thread.
    void bindChannelWithCompleteHandler(BindHandler handler);
    bool isBound() const { return bound_; }

    // Notification hand-over: counted as opened; nothing is stored or shown.
    void handleNotification(const QVariantMap &payload);
    QList<QVariantMap> handledNotifications() const { return handled_; }

    // Shows a local notification while the application is in front.
    void showLocalNotificationAtFront(const LocalNotification &notification,
                                      const QString &identifierKey = QString());
    void setForegroundPresenter(ForegroundPresenter presenter);

    // Drops the connection and every kept value (tests and log-out of the service).
    void reset();

signals:
    void bound(const QVariantMap &result);
    void notificationHandled(const QVariantMap &payload);
    void localNotificationShown(const kestrune::platform::LocalNotification &notification);
    void connectionLost();

private:
    explicit PushClient(QObject *parent = nullptr);
    void openSocket();
    void sendBind();
    void onTextMessage(const QString &text);
    void finishBind(const std::optional<QVariantMap> &result, const QString &error);
    void scheduleReconnect();

    QUrl gatewayUrl_;
    QString apiKey_;
    QByteArray deviceToken_;
    int pushMode_ = 0;
    bool debug_ = false;
    bool bound_ = false;
    bool wantConnection_ = false;
    QWebSocket *socket_ = nullptr;
    QTimer *reconnectTimer_ = nullptr;
    QList<BindHandler> pendingBinds_;
    QList<QVariantMap> handled_;
    ForegroundPresenter presenter_;
};

} // namespace kestrune::platform

Q_DECLARE_METATYPE(kestrune::platform::LocalNotification)
