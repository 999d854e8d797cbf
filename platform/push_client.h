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

namespace kestrune {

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
    int enabledTypes() const { return m_enabledTypes; }

    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int number);

    // A local notification fires at its date (at once when the date has passed).
    void scheduleLocalNotification(const LocalNotification &notification);

    // The platform's deliveries, used by the push transport: a notification for the
    // running application goes through the delivery with a completion handler, whose
    // report also reaches `reported` (the transport acknowledges only what was kept).
    void deliverRemoteNotification(const QVariantMap &payload,
                                   FetchCompletionHandler reported = nullptr);
    void deliverRemoteNotificationWithoutHandler(const QVariantMap &payload);

    // The kept device token (made when absent). Whoever binds with it takes the push
    // channel over, so it is kept only in the store given to setDeviceTokenStore (the
    // secure store); a token an earlier version left in the plain settings file is moved
    // there and removed from the file. Without a store it lasts for this run only.
    static QByteArray deviceToken();

    struct DeviceTokenStore {
        std::function<QByteArray()> read; // empty when none is kept
        std::function<void(const QByteArray &)> write;
    };
    static void setDeviceTokenStore(DeviceTokenStore store);
    // The settings key where earlier versions kept the token.
    static QString legacyDeviceTokenKey();

signals:
    void notificationSettingsRegistered(int types);
    void deviceTokenReceived(const QByteArray &token);
    void remoteRegistrationFailed(const QString &reason);
    void remoteNotificationReceived(const QVariantMap &payload);
    void remoteNotificationReceivedWithHandler(const QVariantMap &payload,
                                               const kestrune::FetchCompletionHandler &h);
    void localNotificationReceived(const kestrune::LocalNotification &notification);
    void badgeChanged(int number);
    // Reported by a completion handler.
    void fetchCompleted(kestrune::FetchResult result);

private:
    explicit RemoteNotifications(QObject *parent = nullptr);
    int m_enabledTypes = 0;
    int m_badge = 0;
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
    QUrl gatewayUrl() const { return m_gatewayUrl; }

    // Registers the channel: the API key is kept for binding; push mode and debug flag are
    // remembered. A remote notification in the launch options is handed over.
    void registerChannel(const QVariantMap &launchOptions, const QString &apiKey, int pushMode,
                         bool isDebug);
    void registerDeviceToken(const QByteArray &token);
    // Binds the channel at the gateway; the handler runs once, on the main thread.
    void bindChannelWithCompleteHandler(BindHandler handler);
    bool isBound() const { return m_bound; }

    // Notification hand-over: counted as opened; nothing is stored or shown.
    void handleNotification(const QVariantMap &payload);
    QList<QVariantMap> handledNotifications() const { return m_handled; }

    // Shows a local notification while the application is in front.
    void showLocalNotificationAtFront(const LocalNotification &notification,
                                      const QString &identifierKey = QString());
    void setForegroundPresenter(ForegroundPresenter presenter);

    // Drops the connection and every kept value (tests and log-out of the service).
    void reset();

signals:
    void bound(const QVariantMap &result);
    void notificationHandled(const QVariantMap &payload);
    void localNotificationShown(const kestrune::LocalNotification &notification);
    void connectionLost();

private:
    explicit PushClient(QObject *parent = nullptr);
    void openSocket();
    void sendBind();
    void onTextMessage(const QString &text);
    void finishBind(const std::optional<QVariantMap> &result, const QString &error);
    void scheduleReconnect();

    QUrl m_gatewayUrl;
    QString m_apiKey;
    QByteArray m_deviceToken;
    int m_pushMode = 0;
    bool m_debug = false;
    bool m_bound = false;
    bool m_wantConnection = false;
    QWebSocket *m_socket = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QList<BindHandler> m_pendingBinds;
    QList<QVariantMap> m_handled;
    ForegroundPresenter m_presenter;
};

} // namespace kestrune

Q_DECLARE_METATYPE(kestrune::LocalNotification)
