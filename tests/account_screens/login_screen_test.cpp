/*
 * Drives the real login screen in a window against the local dev server, as a user would: it fills
 * both fields, toggles remember-me, taps the button and waits for the window's root to change.
 * Each test checks what a login leaves behind: the remembered password, the login_status setting,
 * the user info, the push-binding request and the tips shown. The fixture replaces the scene shown
 * after login with a bare screen titled home. This lets rootIsHome tell success from refusal.
 */
#include "account/login_view_controller.h"

#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "account/login.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/hud.h"
#include "platform/image_view.h"
#include "platform/keyboard_notifications.h"
#include "platform/navigation_bar.h"
#include "platform/navigation_controller.h"
#include "platform/text_field.h"
#include "tests/support/app_test_support.h"
#include "tests/support/hud_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {

namespace {

// The account the dev server accepts; its user id comes back as 17, as the success test checks.
const QString kDemoUser = QStringLiteral("13800138000");
const QString kDemoPassword = QStringLiteral("kestrune");

class LoginScreen : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = &test::appServer();
        ASSERT_TRUE(m_server->isRunning());
        // Server and application state are reset before each test, so one test's switches, login
        // or remembered password do not carry into the next.
        m_server->reset();
        test::resetAppState();
        // After a successful login the window shows this screen. rootIsHome looks for its title.
        LoginViewController::setRootSceneFactory([] {
            auto *home = new ViewController;
            home->setTitle(QStringLiteral("home"));
            return home;
        });
    }
    void TearDown() override {
        delete m_window;
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }

    // Each call deletes the previous window and builds a new one under the profile, which the
    // tests use as a fresh start of the screen. The default is a 375 by 667 point phone at scale
    // 2.
    LoginViewController *open(const DeviceProfile &profile = DeviceProfile{375, 667, 2}) {
        delete m_window;
        DeviceProfile::setCurrent(profile);
        m_window = new AppWindow;
        m_window->makeKeyAndVisible();
        auto *login = new LoginViewController;
        m_window->setRootViewController(new NavigationController(login));
        EXPECT_TRUE(test::waitUntil([login] { return login->view()->isVisible(); }));
        // Fields and button states are read only after the view shows and animations end, so they
        // reflect the final layout.
        EXPECT_TRUE(test::animationsEnd(m_window));
        return login;
    }

    void typeAndLogin(LoginViewController *login, const QString &name, const QString &password) {
        login->textField(0)->setText(name);
        login->textField(1)->setText(password);
        // Asserting before the click makes a wrongly disabled button fail here, rather than as a
        // timeout while waiting for home.
        ASSERT_TRUE(login->loginButton()->isEnabled());
        login->loginButton()->click();
    }

    // True once login has replaced the window's root with the screen built by the factory set in
    // SetUp.
    bool rootIsHome() const {
        return m_window->rootViewController() &&
               m_window->rootViewController()->title() == QStringLiteral("home");
    }

    test::DevServer *m_server = nullptr;
    AppWindow *m_window = nullptr;
};

} // namespace

TEST_F(LoginScreen, SuccessWithRememberMeRecordsEverythingAndShowsHome) {
    // A stored push binding under this key lets login go on to send updateMsgPushInfo; the user
    // and channel ids sent are checked below.
    QSettings().setValue(QStringLiteral("baiduBindBannel"), test::demoBinding());
    LoginViewController *login = open();
    // The toggle starts off here. The next test shows it opens selected when a password is already
    // remembered.
    EXPECT_FALSE(login->rememberButton()->isSelected());
    login->rememberButton()->click();
    EXPECT_TRUE(login->login().remember_me());
    typeAndLogin(login, kDemoUser, kDemoPassword);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootIsHome(); }, 10000));

    EXPECT_EQ(Login::rememberedPassword(), std::optional<QString>(kDemoPassword));
    EXPECT_TRUE(QSettings().value(QStringLiteral("login_status")).toBool());
    EXPECT_EQ(Login::getUserInfo().userId().toString(), QStringLiteral("17"));
    EXPECT_EQ(Login::getUserInfo().userName().toString(), kDemoUser);
    // The binding request follows the login and may arrive later, so its count is polled; exactly
    // one call is expected.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_server->receivedCount(QStringLiteral("User/updateMsgPushInfo.do")) == 1; },
        5000));
    const QJsonObject fields = m_server->lastReceived(QStringLiteral("User/updateMsgPushInfo.do"))
                                   .value(QStringLiteral("fields"))
                                   .toObject();
    EXPECT_EQ(fields.value("user_id").toString(), QStringLiteral("17"));
    EXPECT_EQ(fields.value("baidu_userid").toString(), QStringLiteral("900001"));
    EXPECT_EQ(fields.value("baidu_channelid").toString(), QStringLiteral("800001"));
    // Passes if the window has no HUD or none shows a tip, so a login with a stored binding shows
    // no error tip.
    EXPECT_TRUE(Hud::hudsIn(m_window).isEmpty() || visibleHudTips().isEmpty());

    // The next start fills both fields, selects the toggle and enables the button.
    LoginViewController *again = open();
    EXPECT_EQ(again->textField(0)->text(), kDemoUser);
    EXPECT_EQ(again->textField(1)->text(), kDemoPassword);
    EXPECT_TRUE(again->textField(1)->isSecureTextEntry());
    EXPECT_TRUE(again->rememberButton()->isSelected());
    EXPECT_TRUE(again->loginButton()->isEnabled());
    // A user name of three characters keeps the button disabled.
    again->textField(0)->setText(QStringLiteral("138"));
    EXPECT_FALSE(again->loginButton()->isEnabled());
}

TEST_F(LoginScreen, SuccessWithoutRememberMeForgetsThePassword) {
    // A password remembered beforehand makes the screen open with the toggle selected. Turning it
    // off and logging in must remove that password.
    Login::setRememberedPassword(QStringLiteral("old-password"));
    QSettings().setValue(QStringLiteral("baiduBindBannel"), test::demoBinding());
    LoginViewController *login = open();
    ASSERT_TRUE(login->rememberButton()->isSelected());
    login->rememberButton()->click(); // off
    typeAndLogin(login, kDemoUser, kDemoPassword);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootIsHome(); }, 10000));
    EXPECT_FALSE(Login::rememberedPassword().has_value());

    LoginViewController *again = open();
    // With no password restored, the button stays disabled because the empty password fails the
    // four-character rule.
    EXPECT_EQ(again->textField(1)->text(), QString());
    EXPECT_FALSE(again->rememberButton()->isSelected());
    EXPECT_FALSE(again->loginButton()->isEnabled());
}

TEST_F(LoginScreen, RefusalShowsTheTipAndTheUserStays) {
    LoginViewController *login = open();
    // The server refuses this password. The tip must show, login_status stays false, and the typed
    // password is kept so the user can correct it.
    typeAndLogin(login, kDemoUser, QStringLiteral("wrong-password"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return visibleHudTips().contains(QStringLiteral("用户名或密码错误")); }, 10000));
    EXPECT_FALSE(rootIsHome());
    EXPECT_TRUE(test::waitUntil([login] { return !spinnerShows(login->view()); }));
    EXPECT_FALSE(QSettings().value(QStringLiteral("login_status")).toBool());
    EXPECT_EQ(login->textField(1)->text(), QStringLiteral("wrong-password"));
}

// A reply the application cannot read is told like any failure, never met with silence:
// the spinner goes, the tip says what came, the user stays with the fields as typed.
TEST_F(LoginScreen, AnUnreadableReplyIsToldAndTheUserStays) {
    const struct {
        const char *mode;
        const char *tip;
    } cases[] = {
        {"notjson", "请求失败：服务器的回复不是 JSON"},
        {"empty", "请求失败：服务器的回复是空的"},
    };
    // Each case makes the login endpoint answer unreadably and expects its own tip. Feedback is
    // reset and a new screen opened per case, so the second case starts fresh.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        resetUserFeedback();
        test::DevServer::Switch unreadable;
        unreadable.mode = QString::fromLatin1(c.mode);
        ASSERT_TRUE(m_server->setSwitch(QStringLiteral("User/Login.do"), unreadable));
        LoginViewController *login = open();
        typeAndLogin(login, kDemoUser, kDemoPassword);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return visibleHudTips().contains(QString::fromUtf8(c.tip)); }, 10000))
            << visibleHudTips().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(test::waitUntil([login] { return !spinnerShows(login->view()); }));
        EXPECT_FALSE(rootIsHome());
        EXPECT_EQ(login->textField(1)->text(), kDemoPassword);
    }
}

// In bare mode the endpoint answers with a reply that passes but carries no success. That reply
// must count as neither login nor failure: no home, no tip, no login_status, and no remembered
// password even with remember-me on. No binding request is sent either.
TEST_F(LoginScreen, PassingReplyWithoutSuccessChangesNothing) {
    test::DevServer::Switch bare;
    bare.mode = QStringLiteral("bare");
    ASSERT_TRUE(m_server->setSwitch(QStringLiteral("User/Login.do"), bare));
    LoginViewController *login = open();
    login->rememberButton()->click();
    typeAndLogin(login, kDemoUser, kDemoPassword);
    // The request count proves the tap reached the server; without it, the absence checks below
    // would pass even if nothing had been sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_server->receivedCount(QStringLiteral("User/Login.do")) == 1; }, 10000));
    // The reply has been handled once the request's spinner goes.
    ASSERT_TRUE(test::waitUntil([login] { return !spinnerShows(login->view()); }));
    EXPECT_FALSE(rootIsHome());
    EXPECT_TRUE(visibleHudTips().isEmpty());
    EXPECT_FALSE(QSettings().value(QStringLiteral("login_status")).toBool());
    EXPECT_FALSE(Login::rememberedPassword().has_value());
    EXPECT_EQ(m_server->receivedCount(QStringLiteral("User/updateMsgPushInfo.do")), 0);
}

// Without a stored baiduBindBannel the login still reaches home. The binding-failure tip shows
// over it and no binding request is sent.
TEST_F(LoginScreen, NoStoredBindingShowsItsTipOverHomeAndLoginGoesOn) {
    LoginViewController *login = open();
    typeAndLogin(login, kDemoUser, kDemoPassword);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootIsHome(); }, 10000));
    EXPECT_TRUE(visibleHudTips().contains(QStringLiteral("绑定channel失败")));
    EXPECT_EQ(m_server->receivedCount(QStringLiteral("User/updateMsgPushInfo.do")), 0);
}

TEST_F(LoginScreen, LayoutByDeviceProfileWithScreenshots) {
    LoginViewController *plus = open(DeviceProfile{414, 736, 3});
    // On 414 by 736 the first field sits at 270, against 200 on 375 by 667, matching the 70-point
    // drop loginLayout gives that screen.
    EXPECT_EQ(plus->textField(0)->y(), 270);
    EXPECT_EQ(plus->backgroundView()->geometry(), QRect(0, 0, 414, 736));
    m_window->snapshot().save(test::artifactPath(QStringLiteral("login_414x736.png")));

    LoginViewController *mid = open(DeviceProfile{375, 667, 2});
    EXPECT_EQ(mid->textField(0)->y(), 200);
    m_window->snapshot().save(test::artifactPath(QStringLiteral("login_375x667.png")));

    LoginViewController *small = open(DeviceProfile{320, 480, 2});
    EXPECT_TRUE(small->layout().smallScreenBackground);
    m_window->snapshot().save(test::artifactPath(QStringLiteral("login_320x480.png")));
    // Under 500 points high the screen moves up 50 points while the keyboard is up.
    KeyboardFrameChange up;
    // The end frame's top at 264 plus its 216-point height reaches the 480-point bottom, so the
    // keyboard is shown. The frame at 480 below lies off-screen, so the keyboard is hidden and the
    // view returns to 0.
    up.endFrame = QRectF(0, 264, 320, 216);
    // A short duration lets the animated move finish well within the 2-second wait.
    up.duration = 0.05;
    KeyboardNotifications::instance()->postKeyboardWillChangeFrame(up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return small->view()->y() == -50; }, 2000));
    KeyboardFrameChange down = up;
    down.endFrame = QRectF(0, 480, 320, 216);
    KeyboardNotifications::instance()->postKeyboardWillChangeFrame(down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return small->view()->y() == 0; }, 2000));
}

// The login screen hides the bar for itself only: any screen pushed from it (registration,
// whichever screen provides it) shows its title and a back button that leads back.
TEST_F(LoginScreen, ScreenPushedFromLoginShowsItsBarAndBackButton) {
    LoginViewController *login = open(DeviceProfile{320, 480, 2});
    auto *nav = login->navigationController();
    ASSERT_NE(nav, nullptr);
    // Waiting for the hidden bar first means the check after the push really sees the bar shown
    // again.
    ASSERT_TRUE(test::waitUntil([&] { return !nav->navigationBar()->isVisible(); }));

    auto *pushed = new ViewController; // asks nothing of the bar itself
    pushed->setTitle(QStringLiteral("用户注册"));
    nav->pushViewController(pushed, true);
    ASSERT_TRUE(test::waitUntil([&] {
        return !nav->isTransitioning() && nav->viewControllers().size() == 2 &&
               nav->navigationBar()->isVisible() && nav->navigationBar()->y() == 0;
    }));
    NavigationBar *bar = nav->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("用户注册"));
    ASSERT_TRUE(bar->backButton()->isVisible());
    // Painted: the bar's visible area is whole, and the pushed screen lies below it.
    EXPECT_EQ(bar->visibleRegion().boundingRect(), bar->rect());
    EXPECT_EQ(bar->backButton()->visibleRegion().boundingRect(), bar->backButton()->rect());
    // The pushed screen's top equals the bar's full height, so its content starts under the bar
    // rather than behind it.
    EXPECT_EQ(nav->topViewController()->view()->geometry().top(), NavigationBar::kTotalHeight);
    EXPECT_TRUE(
        m_window->grab().save(test::artifactPath(QStringLiteral("login_pushed_screen.png"))));

    // Back: the login screen again, its bar hidden.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
        return !nav->isTransitioning() && nav->topViewController() == login &&
               !nav->navigationBar()->isVisible();
    }));
}

} // namespace kestrune::test
