#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "platform/app_window.h"
#include "platform/push_client.h"
#include "shell/push_alert_gate.h"

namespace kestrune {

class DeviceTokenKeeper;
class MessageListViewController;

// Told when a push could not be stored (a full disk): it comes again at the next binding.
inline constexpr const char *kTipPushNotKept = "新消息未能保存，将在下次连接时重新接收";

// The application delegate: the launch sequence, the push-notification events, and the one
// operation that puts the login screen back as the window's root. The window is a fixed
// portrait phone screen, so every screen stays in portrait.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The platform's window; the delegate never makes one.
    explicit AppDelegate(AppWindow *window, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of this process (the one made last), as the application object holds it.
    static AppDelegate *shared();

    AppWindow *window() const { return m_window; }

    // Launch sequence: login screen, first-run guide, push registration, bar look, window.
    bool didFinishLaunchingWithOptions(const QVariantMap &launchOptions);

    // A new login screen in a new navigation stack becomes the window's root.
    void setupLoginController();
    void registerBaiDuInfo(const QVariantMap &launchOptions);
    void customizeInterface();

    // Platform events.
    void didRegisterUserNotificationSettings();
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    void didFailToRegisterForRemoteNotifications();
    void didReceiveRemoteNotification(const QVariantMap &userInfo);
    void didReceiveRemoteNotificationWithHandler(const QVariantMap &userInfo,
                                                 const FetchCompletionHandler &handler);
    void didReceiveLocalNotification(const LocalNotification &notification);

    // A new message list, opened by a push, presented over the window's root.
    void presenView();

private:
    QPointer<AppWindow> m_window;
    DeviceTokenKeeper *m_deviceTokenKeeper = nullptr;
    QList<QMetaObject::Connection> m_connections;
    PushAlertGate m_pushAlerts;
    QPointer<MessageListViewController> m_pushList; // the list the last push alert opened
};

} // namespace kestrune
