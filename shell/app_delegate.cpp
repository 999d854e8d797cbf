#include "shell/app_delegate.h"

#include <QSettings>
#include <QTimer>

#include "account/device_token_keeper.h"
#include "account/keyring_notice.h"
#include "account/login_root.h"
#include "account/login_view_controller.h"
#include "account/message_list_view_controller.h"
#include "account/message_model.h"
#include "account/secure_store.h"
#include "net/app_settings.h"
#include "net/http_request.h"
#include "net/user_feedback.h"
#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/navigation_controller.h"
#include "platform/web_image_loader.h"
#include "shell/first_run_guide.h"
#include "shell/home_view_controller.h"
#include "shell/running_copy.h"
#include "shell/welcome_view.h"

namespace kestrune {

namespace {

QPointer<AppDelegate> g_delegate;
constexpr int kPushMode = 1;

} // namespace

AppDelegate::AppDelegate(AppWindow *window, QObject *parent) : QObject(parent), m_window(window) {
    g_delegate = this;
    // The push device token is a secret: it lives in the secure store, or, where that
    // refuses, in a file only the user may read (so pushes sent meanwhile still arrive).
    m_deviceTokenKeeper = new DeviceTokenKeeper(SecureStore::shared(), runningCopyFolder(), this);
    m_deviceTokenKeeper->install();
    // The login screen installs the home screen by its scene name.
    LoginViewController::setRootSceneFactory(&shell::instantiateRootScene);
    tellWhenPasswordsCannotBeRemembered(SecureStore::shared(), this, m_deviceTokenKeeper);
    // Advert and avatar images end like every other request.
    WebImageLoader::shared().setReplyLimits(appSettings().replyLimits());

    auto &notifications = RemoteNotifications::shared();
    m_connections << connect(&notifications, &RemoteNotifications::notificationSettingsRegistered,
                             this, &AppDelegate::didRegisterUserNotificationSettings);
    m_connections << connect(&notifications, &RemoteNotifications::deviceTokenReceived, this,
                             &AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken);
    m_connections << connect(&notifications, &RemoteNotifications::remoteRegistrationFailed, this,
                             &AppDelegate::didFailToRegisterForRemoteNotifications);
    m_connections << connect(&notifications, &RemoteNotifications::remoteNotificationReceived, this,
                             &AppDelegate::didReceiveRemoteNotification);
    m_connections << connect(&notifications,
                             &RemoteNotifications::remoteNotificationReceivedWithHandler, this,
                             &AppDelegate::didReceiveRemoteNotificationWithHandler);
    m_connections << connect(&notifications, &RemoteNotifications::localNotificationReceived, this,
                             &AppDelegate::didReceiveLocalNotification);
}

AppDelegate::~AppDelegate() {
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
}

AppDelegate *AppDelegate::shared() {
    return g_delegate;
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions) {
    setupLoginController();

    QSettings settings;
    if (takeFirstRunGuideDecision(settings, runningAppVersion()) && m_window) {
        auto *guide = new WelcomeView(m_window->rect());
        m_window->addOverlay(guide);
        guide->raise();
        m_window->keepStatusBarOnTop();
    }

    registerBaiDuInfo(launchOptions);
    customizeInterface();
    if (m_window)
        m_window->makeKeyAndVisible();
    return true;
}

void AppDelegate::setupLoginController() {
    installLoginRoot(m_window);
}

void AppDelegate::registerBaiDuInfo(const QVariantMap &launchOptions) {
    RemoteNotifications::shared().registerUserNotificationSettings(
        NotificationBadge | NotificationSound | NotificationAlert);

    PushClient &push = PushClient::shared();
    push.setGatewayUrl(QUrl(appSettings().pushGatewayUrl));
    push.setForegroundPresenter([](const LocalNotification &notification) {
        auto *alert = new AlertView(QString(), notification.alertBody, QStringLiteral("OK"), {});
        alert->show();
    });
    // A notification that launched the application goes to the push client only.
    push.registerChannel(launchOptions, appSettings().pushApiKey, kPushMode, true);
    RemoteNotifications::shared().setApplicationIconBadgeNumber(0);
}

void AppDelegate::customizeInterface() {
    // Every navigation bar already has the application's look (theme background, white
    // tint, bold 20-point white title, back button without its title).
}

void AppDelegate::didRegisterUserNotificationSettings() {
    // The device token is kept in the keyring: asked for once the keyring has answered (a
    // locked one may still show its prompt), so nothing waits for it meanwhile.
    SecureStore::shared().whenLoaded(
        this, [] { RemoteNotifications::shared().registerForRemoteNotifications(); });
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token) {
    PushClient &push = PushClient::shared();
    push.registerDeviceToken(token);
    push.bindChannelWithCompleteHandler(
        [](const std::optional<QVariantMap> &result, const QString &) {
            // Only the setting changes; a bind without a result removes the binding.
            QSettings settings;
            if (result)
                settings.setValue(QString::fromLatin1(kPushBindingKey), *result);
            else
                settings.remove(QString::fromLatin1(kPushBindingKey));
            settings.sync();
        });
}

void AppDelegate::didFailToRegisterForRemoteNotifications() {}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo) {
    PushClient::shared().handleNotification(userInfo);
}

void AppDelegate::didReceiveRemoteNotificationWithHandler(const QVariantMap &userInfo,
                                                          const FetchCompletionHandler &handler) {
    // Kept first: a push that cannot be stored is neither shown nor counted, nor reported as
    // received (so not acknowledged: the gateway sends it again at the next binding).
    QString movedAside;
    const bool kept = MessageModel::savePushInfo(userInfo, &movedAside);
    if (!movedAside.isEmpty())
        showHudTipStr(MessageModel::unreadableArchiveTip(movedAside));
    if (!kept) {
        showHudTipStr(QString::fromUtf8(kTipPushNotKept));
        if (handler)
            handler(FetchResult::Failed);
        return;
    }
    const MessageModel shown = MessageModel::fromPayload(userInfo);
    // One alert at a time, however many pushes arrive: a push that comes while one shows
    // is counted into it. The list opens with the first.
    AlertView *alert = m_pushAlerts.show(shown.title, shown.alert);
    if (alert) {
        // Messages counted into the alert join the list that opened with it.
        connect(alert, &AlertView::clickedButtonAtIndex, this, [this] {
            if (m_pushAlerts.waiting() > 0 && m_pushList)
                m_pushList->reloadMessages();
        });
        presenView();
        // Alerts stay above every screen, also the list that slides in after this one.
        QPointer<AlertView> shownAlert(alert);
        alert->raise();
        QTimer::singleShot(NavigationController::kTransitionMs + 50, alert, [shownAlert] {
            if (shownAlert)
                shownAlert->raise();
        });
    }
    if (handler)
        handler(FetchResult::NewData);
}

void AppDelegate::didReceiveLocalNotification(const LocalNotification &notification) {
    PushClient::shared().showLocalNotificationAtFront(notification, QString());
}

void AppDelegate::presenView() {
    ViewController *root = m_window ? m_window->rootViewController() : nullptr;
    if (!root)
        return;
    auto *list = new MessageListViewController;
    list->setIsPush(true);
    // Refused while another presentation shows; the alert and the stored message remain.
    if (root->presentViewController(new NavigationController(list), true))
        m_pushList = list;
}

} // namespace kestrune
