/*
 * Tests the application delegate from launch to push handling, checking both what the user sees
 * (the login root, the welcome guide, alerts, the presented message list) and what ends up stored
 * (the settings binding, the message archive, the secure-store token). Each test starts from reset
 * app state, no archive and a reset shared push client, then builds an AppWindow and an
 * AppDelegate on it. Pushes arrive in one of two ways: through the development server's gateway,
 * which needs the channel binding that launch stores, or handed straight to the delegate's receive
 * method. launch() can be called again to act as a restart.
 */
#include "shell/app_delegate.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "account/login_view_controller.h"
#include "account/message_list_view_controller.h"
#include "account/message_model.h"
#include "account/secure_store.h"
#include "net/app_settings.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"
#include "platform/push_client.h"
#include "platform/text_field.h"
#include "shell/welcome_view.h"
#include "tests/support/app_test_support.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"
#include "tools/devserver/push_gateway.h"

namespace kestrune::test {

namespace {

// Owns the window and delegate through raw pointers that stay null in tests that never call
// launch() or build them directly; TearDown deletes whatever is set.
class Launch : public ::testing::Test {
protected:
    // The archive is removed so message counts start at zero. The shared push client is reset
    // because it is process-wide and would otherwise carry a binding from an earlier test. The
    // device profile is fixed so layout and snapshots do not depend on the host screen.
    void SetUp() override {
        m_server = &test::appServer();
        ASSERT_TRUE(m_server->isRunning());
        test::resetAppState();
        QFile::remove(MessageModel::archivePath());
        PushClient::shared().reset();
        DeviceProfile::setCurrent(DeviceProfile{375, 667, 2});
    }
    void TearDown() override {
        // The delegate goes before the window it was built on; deleting a null pointer does
        // nothing.
        delete m_delegate;
        delete m_window;
        // Reset again so no channel stays connected to the gateway after the test.
        PushClient::shared().reset();
    }

    // Acts as one application start. Anything left from a previous start is deleted first, while
    // settings and the archive persist, which is what lets tests observe behaviour across starts.
    void launch() {
        delete m_delegate;
        delete m_window;
        m_window = new AppWindow;
        m_delegate = new AppDelegate(m_window);
        // An ASSERT failing here only returns from this helper, not from the calling test.
        ASSERT_TRUE(m_delegate->didFinishLaunchingWithOptions({}));
        // Waits for posted events, so that the guide and the root controller exist before the
        // caller looks.
        ASSERT_TRUE(test::postedEventsDelivered());
    }

    // The guide counts as shown exactly when some WelcomeView is a child of the window.
    bool guideShows() const { return !m_window->findChildren<WelcomeView *>().isEmpty(); }

    QVariantMap storedBinding() const {
        // Yields an empty map when no binding is stored, so callers can test contains() without
        // checking for the key first.
        return QSettings().value(QStringLiteral("baiduBindBannel")).toMap();
    }

    void push(const QString &title, const QString &alert) {
        // The channel comes from the stored binding, so this must run after launch has stored it;
        // otherwise channel_id is sent empty.
        const QJsonObject body{{"channel_id", storedBinding().value("channel_id").toString()},
                               {"apiKey", appSettings().pushApiKey},
                               {"title", title},
                               {"alert", alert}};
        int status = 0;
        const QByteArray answer = m_server->call("POST", QStringLiteral("/push/send"),
                                                 QJsonDocument(body).toJson(), &status);
        // Both the HTTP status and the gateway's own code must report success (200 and 1).
        ASSERT_EQ(status, 200) << answer.toStdString();
        ASSERT_EQ(QJsonDocument::fromJson(answer).object().value("code").toInt(), 1)
            << answer.toStdString();
    }

    test::DevServer *m_server = nullptr;
    AppWindow *m_window = nullptr;
    AppDelegate *m_delegate = nullptr;
};

} // namespace

TEST_F(Launch, LoginIsTheRootAndTheGuideShowsOncePerVersion) {
    launch();
    auto *nav = qobject_cast<NavigationController *>(m_window->rootViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(qobject_cast<LoginViewController *>(nav->topViewController()), nullptr);
    EXPECT_TRUE(guideShows());
    // The first launch records the current version, and that record is what suppresses the guide
    // on the next start.
    EXPECT_EQ(QSettings().value(QStringLiteral("version")).toString(), QStringLiteral("5.1.3"));
    m_window->snapshot().save(test::artifactPath(QStringLiteral("launch_guide.png")));

    launch();
    EXPECT_FALSE(guideShows());
    // A stored version older than the current one makes the next launch show the guide again, as
    // an upgrade would.
    QSettings().setValue(QStringLiteral("version"), QStringLiteral("5.1.2"));
    launch();
    EXPECT_TRUE(guideShows());
}

// As on a phone, no field is focused at start, after the guide or after a presented list
// closes: no cursor and no selected user name.
TEST_F(Launch, NoFieldTakesTheFocusAfterTheGuideOrAPresentedList) {
    // A stored successful login is what makes the login screen prefill the user name checked
    // below.
    Login::doLogin(
        QJsonObject{{"code", 1}, {"success", true}, {"userid", 17}, {"username", "13800138000"}});
    launch();
    // Focus is only meaningful once the window is active, so the check waits for that.
    ASSERT_TRUE(test::waitUntil([&] { return m_window->isActiveWindow(); }));
    auto *nav = qobject_cast<NavigationController *>(m_window->rootViewController());
    ASSERT_NE(nav, nullptr);
    auto *login = qobject_cast<LoginViewController *>(nav->topViewController());
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->textField(0)->text(), QStringLiteral("13800138000"));
    auto noFieldFocused = [&] {
        return !login->textField(0)->hasFocus() && !login->textField(1)->hasFocus() &&
               !login->textField(0)->hasSelectedText();
    };
    EXPECT_TRUE(noFieldFocused());

    ASSERT_TRUE(guideShows());
    WelcomeView *guide = m_window->findChildren<WelcomeView *>().at(0);
    // Leaves the guide through its registration action; focus must still not land on a field
    // afterwards.
    guide->toReg();
    ASSERT_TRUE(test::waitUntil([&] { return !guideShows(); }));
    EXPECT_TRUE(noFieldFocused());

    auto *list = new MessageListViewController;
    list->setIsPush(true);
    // Presenting and dismissing without animation makes the focus check depend only on the
    // dismissal, not on timing.
    ASSERT_TRUE(nav->presentViewController(new NavigationController(list), false));
    nav->dismissViewControllerAnimated(false);
    ASSERT_TRUE(test::waitUntil([&] { return nav->presentedViewController() == nullptr; }));
    EXPECT_TRUE(noFieldFocused());
}

TEST_F(Launch, PushThroughTheGatewayReachesTheMessageCentre) {
    launch();
    // Binding goes through the gateway asynchronously, so this waits up to 10 s for the channel to
    // appear in settings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedBinding().contains("channel_id"); }, 10000));
    EXPECT_TRUE(storedBinding().contains("user_id"));

    // Captured before the push is sent. The format's zero-padded fields make string order match
    // time order, so the stored createTime must compare greater than or equal to it.
    const QString minute =
        QLocale(QStringLiteral("zh_CN")).toString(QDateTime::currentDateTime(), "yyyy-MM-dd HH:mm");
    push(QStringLiteral("通知"), QStringLiteral("请到东门派出所领取装备"));
    // One gateway push both shows an alert and presents the message list in push mode.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AlertView::visibleAlerts().isEmpty(); }, 10000));
    AlertView *alert = AlertView::visibleAlerts().last();
    EXPECT_EQ(alert->title(), QStringLiteral("通知"));
    EXPECT_EQ(alert->message(), QStringLiteral("请到东门派出所领取装备"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("OK"));

    const auto stored = MessageModel::readAllPushInfo();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1);
    EXPECT_EQ(stored->at(0).title, QStringLiteral("通知"));
    EXPECT_LE(minute, stored->at(0).createTime);

    ViewController *root = m_window->rootViewController();
    auto *presented = qobject_cast<NavigationController *>(root->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto *list = qobject_cast<MessageListViewController *>(presented->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isPush());
    auto *close = qobject_cast<QAbstractButton *>(list->navigationItem()->leftBarButton());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("关闭"));
    // The snapshot waits for animations to finish so that it shows the final layout.
    ASSERT_TRUE(test::animationsEnd(m_window));
    m_window->snapshot().save(test::artifactPath(QStringLiteral("push_arrival.png")));
    // The alert and then the list are closed, and the test waits until nothing is presented, so
    // the next pushes find a bare root.
    alert->clickButtonAtIndex(0);
    close->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->presentedViewController(); }, 3000));

    // Two more in a row: three rows, the first received at the top.
    push(QStringLiteral("第二条"), QStringLiteral("b"));
    push(QStringLiteral("第三条"), QStringLiteral("c"));
    // The archive keeps arrival order, so index 0 is the first push ever received.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto all = MessageModel::readAllPushInfo();
            return all && all->size() == 3;
        },
        10000));
    const auto all = *MessageModel::readAllPushInfo();
    EXPECT_EQ(all[0].title, QStringLiteral("通知"));
    EXPECT_EQ(all[1].title, QStringLiteral("第二条"));
    EXPECT_EQ(all[2].title, QStringLiteral("第三条"));
    // A second presentation while one shows is refused; the messages stay stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->presentedViewController() != nullptr; }, 3000));
}

TEST_F(Launch, ABindWithoutResultRemovesTheStoredBinding) {
    // Preloads a binding so that its removal can be observed.
    QSettings().setValue(QStringLiteral("baiduBindBannel"), test::demoBinding());
    m_window = new AppWindow;
    m_delegate = new AppDelegate(m_window);
    // A key the gateway refuses.
    PushClient::shared().registerChannel({}, QStringLiteral("WrongKey0123456789abcdef"), 1, true);
    PushClient::shared().setGatewayUrl(
        QUrl(QStringLiteral("ws://%1/push").arg(m_server->address())));
    m_delegate->didRegisterForRemoteNotificationsWithDeviceToken(
        RemoteNotifications::deviceToken());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QSettings().contains(QStringLiteral("baiduBindBannel")); }, 10000));
}

// A flood of pushes: one alert, which counts the others; every message is kept, and the
// list that opened with the alert shows them all once the alert is closed.
TEST_F(Launch, AFloodOfPushesShowsOneAlertThatCountsTheRest) {
    // No push channel: only the pushes of this test arrive (the gateway may still hold
    // messages of earlier tests for this device).
    m_window = new AppWindow;
    // No launch and no push channel: only the directly delivered pushes below can arrive. Setting
    // up the login controller and showing the window gives a root to present on.
    m_delegate = new AppDelegate(m_window);
    m_delegate->setupLoginController();
    m_window->makeKeyAndVisible();
    const auto pushNumber = [&](int i) {
        // A null handler is passed, so no fetch result is collected here.
        m_delegate->didReceiveRemoteNotificationWithHandler(
            {{QStringLiteral("title"), QStringLiteral("通知%1").arg(i)},
             {QStringLiteral("aps"),
              QVariantMap{{QStringLiteral("alert"), QStringLiteral("内容%1").arg(i)}}}},
            nullptr);
    };
    // All 30 pushes are delivered synchronously, before any alert could be closed.
    for (int i = 0; i < 30; ++i)
        pushNumber(i);
    QList<AlertView *> shown = AlertView::visibleAlerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0)->title(), QStringLiteral("通知0"));
    // Only the first push gets an alert; its message has the count of the other 29 appended rather
    // than a second alert being stacked.
    EXPECT_EQ(shown.at(0)->message(),
              QStringLiteral("内容0\n\n另有 29 条新消息，请在消息中心查看"));
    // The visible label must follow the updated message, not just the stored property.
    EXPECT_EQ(shown.at(0)->messageLabel()->text(), shown.at(0)->message());
    ASSERT_EQ(MessageModel::readAllPushInfo()->size(), 30);

    ViewController *root = m_window->rootViewController();
    auto *presented = qobject_cast<NavigationController *>(root->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto *list = qobject_cast<MessageListViewController *>(presented->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(test::animationsEnd(m_window));
    m_window->snapshot().save(test::artifactPath(QStringLiteral("push_flood.png")));
    shown.at(0)->clickButtonAtIndex(0);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    // Every push was archived even though only one alert showed.
    EXPECT_EQ(list->dataArray().size(), 30);

    // Once the user has closed it, the next push has an alert of its own, with no count.
    pushNumber(30);
    // With the alert closed there is nothing left to count into, so push 30 gets a fresh alert
    // without a count.
    shown = AlertView::visibleAlerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0)->message(), QStringLiteral("内容30"));
}

// Builds the same payload shape the flood test uses: a title and an aps alert numbered by i.
QVariantMap numberedPush(int i) {
    return {{QStringLiteral("title"), QStringLiteral("通知%1").arg(i)},
            {QStringLiteral("aps"),
             QVariantMap{{QStringLiteral("alert"), QStringLiteral("内容%1").arg(i)}}}};
}

// A full disk: a push that cannot be stored is neither shown nor counted into the alert,
// and is reported as not received (so the gateway keeps it for the next binding); the
// user hears that it will come again. Once there is room, pushes are kept and counted.
TEST_F(Launch, APushThatCannotBeStoredIsNeitherCountedNorReportedReceived) {
    // A 128 KiB file system small enough to fill; the test is skipped where mounting is not
    // possible.
    SmallFileSystem disk(128 * 1024);
    if (!canMountFileSystems())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.isMounted()) << disk.reason().toStdString();
    // Moves the cache home onto the small disk so the archive is written there.
    const ScopedCacheHome cacheHome(disk.path());
    m_window = new AppWindow;
    m_delegate = new AppDelegate(m_window);
    m_delegate->setupLoginController();
    m_window->makeKeyAndVisible();
    QList<FetchResult> reported;
    // Each handler result is appended in push order, giving the reported list checked below.
    const auto push = [&](int i) {
        m_delegate->didReceiveRemoteNotificationWithHandler(
            numberedPush(i), [&](FetchResult result) { reported << result; });
    };
    push(0);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView *alert = AlertView::visibleAlerts().at(0);

    // Push 0 was stored before the disk filled; pushes 1 to 3 each fail to store, so they report
    // Failed and leave the alert and the archive unchanged.
    ASSERT_TRUE(fillUp(disk.path()));
    for (int i = 1; i <= 3; ++i)
        push(i);
    EXPECT_EQ(reported, (QList<FetchResult>{FetchResult::NewData, FetchResult::Failed,
                                            FetchResult::Failed, FetchResult::Failed}));
    EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView *>{alert});
    EXPECT_EQ(alert->message(), QStringLiteral("内容0"));
    EXPECT_TRUE(visibleHudTips().contains(QString::fromUtf8(kTipPushNotKept)));
    EXPECT_EQ(MessageModel::readAllPushInfo()->size(), 1);

    // Deleting the filler frees room. Push 4 is stored, and the count reads 1 because the failed
    // pushes were never counted.
    ASSERT_TRUE(QFile::remove(QDir(disk.path()).filePath(QStringLiteral("filler"))));
    push(4);
    EXPECT_EQ(reported.last(), FetchResult::NewData);
    EXPECT_EQ(alert->message(), QStringLiteral("内容0\n\n另有 1 条新消息，请在消息中心查看"));
    EXPECT_EQ(MessageModel::readAllPushInfo()->size(), 2);
    alert->clickButtonAtIndex(0);
}

// A damaged message archive is moved aside and the user told, whoever meets it first: the
// message centre when it opens, or a push when it arrives.
TEST_F(Launch, ADamagedMessageArchiveIsMovedAsideAndTheUserTold) {
    const QByteArray garbage("not a message archive");
    const auto damage = [&] {
        QFile file(MessageModel::archivePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    };
    const QDir folder = QFileInfo(MessageModel::archivePath()).dir();
    // Earlier set-aside copies are removed so that the count of 2 later on comes only from this
    // test.
    for (const QString &name : folder.entryList({QStringLiteral("PushInfo.plist*.bad")}))
        QFile::remove(folder.filePath(name));
    m_window = new AppWindow;
    m_delegate = new AppDelegate(m_window);
    m_delegate->setupLoginController();
    m_window->makeKeyAndVisible();

    damage();
    // Clears earlier tips so the one checked comes from this step.
    resetUserFeedback();
    auto *list = new MessageListViewController;
    ASSERT_TRUE(m_window->rootViewController()->presentViewController(
        new NavigationController(list), false));
    // Loading the list's view reads the archive, and this is where the damage is first met.
    ASSERT_TRUE(list->isViewLoaded());
    EXPECT_TRUE(list->dataArray().isEmpty());
    EXPECT_TRUE(
        visibleHudTips().contains(QStringLiteral("消息记录无法读取，已另存为PushInfo.plist.bad")))
        << visibleHudTips().join(QLatin1Char('|')).toStdString();
    QFile aside(folder.filePath(QStringLiteral("PushInfo.plist.bad")));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);
    m_window->rootViewController()->dismissViewControllerAnimated(false);

    damage();
    resetUserFeedback();
    m_delegate->didReceiveRemoteNotificationWithHandler(numberedPush(1), nullptr);
    // The second damaged archive is set aside next to the first under a different name, so only
    // the name prefix is checked in the tips.
    EXPECT_EQ(folder.entryList({QStringLiteral("PushInfo.plist*.bad")}).size(), 2);
    const QStringList tips = visibleHudTips();
    EXPECT_TRUE(std::any_of(tips.cbegin(), tips.cend(), [](const QString &t) {
        return t.startsWith(QStringLiteral("消息记录无法读取，已另存为PushInfo.plist."));
    }));
    // After setting the damage aside, the push is stored in a fresh archive holding only it.
    EXPECT_EQ(MessageModel::readAllPushInfo()->size(), 1);
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->clickButtonAtIndex(0);
}

// The device token lets whoever holds it take the push channel over: it lives in the
// secure store, and a token an earlier version wrote to the settings file moves there.
TEST_F(Launch, TheDeviceTokenMovesFromTheSettingsFileToTheSecureStore) {
    const QByteArray earlier(32, 'k');
    const QString legacyKey = RemoteNotifications::legacyDeviceTokenKey();
    // The secure-store entry is cleared so that only the legacy settings value exists at launch.
    SecureStore::shared().remove(QString::fromLatin1(kPushDeviceTokenKey));
    QSettings().setValue(legacyKey, earlier);
    // Written to disk so that launch reads it from the file.
    QSettings().sync();

    launch();
    ASSERT_TRUE(test::waitUntil([&] { return storedBinding().contains("channel_id"); }));
    EXPECT_FALSE(QSettings().contains(legacyKey));
    QFile settingsFile(QSettings().fileName());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    // The raw file is searched, so a copy kept under any other key containing the token key's name
    // would also fail the test.
    EXPECT_FALSE(settingsFile.readAll().contains("DeviceToken"));
    // The secure store holds the token as hex text, i.e. 64 characters for the 32 bytes.
    EXPECT_EQ(SecureStore::shared().value(QString::fromLatin1(kPushDeviceTokenKey)),
              QString::fromLatin1(earlier.toHex()));
    // The same token serves the next start, and the gateway bound it.
    EXPECT_EQ(RemoteNotifications::deviceToken(), earlier);
    // The gateway derives the channel from the hex token, so a matching channel shows that the
    // bind used the migrated token.
    EXPECT_EQ(storedBinding().value("channel_id").toString(),
              devserver::PushGateway::channelIdFor(QString::fromLatin1(earlier.toHex())));
}

} // namespace kestrune::test
