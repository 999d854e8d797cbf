/*
 * Exercises the forgot-password and change-password screens through AccountScreenTest and the
 * server it provides. The fixture's openForget starts from a login screen and taps its forgot
 * button, keeping that login in a QPointer so a test can later check that it returned to the same
 * instance. openChange pushes the change screen over a plain titled home controller instead. Each
 * test fills fields by index and clicks bar buttons. It then waits on the server's
 * received-request counts or the visible HUD tips rather than on fixed delays. A successful change
 * is expected to replace the whole navigation stack with a fresh login screen.
 */
#include "account/forget_view_controller.h"
#include "account/login_view_controller.h"
#include "account/modify_pwd_view_controller.h"

#include "platform/button.h"
#include "platform/scroll_view.h"
#include "platform/text_field.h"
#include "tests/account_screens/account_screen_support.h"

namespace kestrune::test {
namespace {

class PasswordScreens : public AccountScreenTest {
protected:
    // The default profile is a 375 by 667 screen at scale 2. The result is null when the top
    // controller after settling is not a ForgetViewController, which is why every caller asserts
    // on it first.
    ForgetViewController *openForget(const DeviceProfile &profile = DeviceProfile{375, 667, 2}) {
        m_login = new LoginViewController;
        NavigationController *nav = open(m_login, profile);
        // The tap only starts the push; settle lets it finish so that topViewController reads the
        // new screen rather than the login.
        m_login->forgetBtnClick();
        settle(nav);
        return qobject_cast<ForgetViewController *>(nav->topViewController());
    }

    // A titled home controller sits under the change screen, so the stack has two entries and a
    // pop or cancel has somewhere to land.
    ModifyPwdViewController *openChange(const DeviceProfile &profile = DeviceProfile{375, 667, 2}) {
        auto *home = new ViewController;
        home->setTitle(QStringLiteral("home"));
        NavigationController *nav = open(home, profile);
        nav->pushViewController(new ModifyPwdViewController, false);
        settle(nav);
        return qobject_cast<ModifyPwdViewController *>(nav->topViewController());
    }

    // Being a QPointer, m_login reads null once the login controller is destroyed, so later
    // comparisons never touch freed memory.
    QPointer<LoginViewController> m_login;
};

// The phone check must run before anything else. The three bad numbers are empty, ten digits, and
// eleven digits starting with 2, and each must get the same tip without any request going out.
TEST_F(PasswordScreens, ForgetChecksTheNumberOnly) {
    ForgetViewController *screen = openForget();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "找回密码");
    EXPECT_FALSE(screen->navigationController()->isNavigationBarHidden());
    for (const char *bad : {"", "1380013800", "23800138000"}) {
        // Earlier tips are cleared so that the exact-list comparison below sees only the tip from
        // this click.
        resetUserFeedback();
        screen->textF(2)->setText(QString::fromLatin1(bad));
        screen->barButton(0)->click();
        EXPECT_EQ(visibleHudTips(), QStringList({"请输入正确的手机号码"})) << bad;
    }
    // A count of zero after three clicks shows that validation stopped each of them before any
    // network call.
    EXPECT_EQ(server().receivedCount("UserDo/resetPwd.do"), 0);

    // A valid number with empty account and name goes out; the refusal keeps the screen.
    screen->textF(2)->setText("13800138000");
    screen->barButton(0)->click();
    // qWaitFor keeps processing events while it polls, which gives the asynchronous request time
    // to reach the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server().receivedCount("UserDo/resetPwd.do") == 1; }));
    const QJsonObject fields =
        server().lastReceived("UserDo/resetPwd.do").value("fields").toObject();
    EXPECT_EQ(fields,
              QJsonObject({{"username", ""}, {"showname", ""}, {"telNumber", "13800138000"}}));
    // The server refuses an empty account and name. Its message becomes a tip, and the forget
    // screen must still be on top afterwards.
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleHudTips().contains("账号信息不符"); }));
    EXPECT_EQ(screen->navigationController()->topViewController(), screen);
}

// The account is registered once, before the loop. The small phone only screenshots and cancels,
// while the large phone submits the matching account, name and number.
TEST_F(PasswordScreens, ForgetAcceptedReturnsToLogin) {
    const QString phone = freshPhone();
    ASSERT_TRUE(registerAccount(phone, "abcdef", "赵六"));
    for (const DeviceProfile &profile : {kSmallPhone, kLargePhone}) {
        ForgetViewController *screen = openForget(profile);
        ASSERT_TRUE(screen);
        screenshot(QStringLiteral("forget_%1").arg(profile.name()));
        if (profile == kLargePhone) {
            screen->textF(0)->setText(phone);
            screen->textF(1)->setText("赵六");
            screen->textF(2)->setText(phone);
            screen->barButton(0)->click();
            NavigationController *nav = screen->navigationController();
            // One controller left means the forget screen was popped. The comparison with m_login
            // then shows it is the same login that opened it, not a new one.
            ASSERT_TRUE(QTest::qWaitFor([&] { return nav->viewControllers().size() == 1; }));
            EXPECT_EQ(nav->topViewController(), m_login.data());
        } else {
            screen->barButton(1)->click(); // cancel: back at once, nothing sent
            NavigationController *nav = screen->navigationController();
            ASSERT_TRUE(QTest::qWaitFor([&] { return nav->viewControllers().size() == 1; }));
            // The small phone comes first in the loop, so no reset request has been sent yet when
            // cancel is checked.
            EXPECT_EQ(server().receivedCount("UserDo/resetPwd.do"), 0);
        }
    }
}

// The length rule is checked before the match rule. The 5- and 20-character passwords fail on
// length, the 8-character one with non-Latin characters gets the same tip, and 18 characters still
// passes, so the upper bound is inclusive.
TEST_F(PasswordScreens, ChangeChecksInOrder) {
    struct Case {
        QString newPassword, confirmation;
        std::optional<QString> tip;
    } cases[] = {
        {"", "", "请输入6~18位的密码"},
        {"abcde", "abcde", "请输入6~18位的密码"},
        {"abcdefghij_123456789", "abcdefghij_123456789", "请输入6~18位的密码"},
        {"密码abcdef", "密码abcdef", "请输入6~18位的密码"},
        {"abcdef", "abcdeg", "两次输入密码不一致"},
        {"abcdef", "abcdef", std::nullopt},
        {"abcdefghij_1234567", "abcdefghij_1234567", std::nullopt},
    };
    // checkNewPassword is static, so the rule is tested without a screen; nullopt stands for no
    // tip.
    for (const Case &c : cases)
        EXPECT_EQ(ModifyPwdViewController::checkNewPassword(c.newPassword, c.confirmation), c.tip)
            << c.newPassword.toStdString();

    ModifyPwdViewController *screen = openChange();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "修改密码");
    // The old-password field must mask its input.
    EXPECT_TRUE(screen->textF(0)->isSecureTextEntry());
    EXPECT_EQ(screen->textF(1)->placeholderText(), "请输入6-18位的新密码");
    screen->textF(1)->setText("abcdef");
    screen->textF(2)->setText("abcdeg");
    screen->barButton(0)->click();
    // On the screen, a mismatch produces the same tip that the static check returned for this
    // pair.
    EXPECT_EQ(visibleHudTips(), QStringList({"两次输入密码不一致"}));
    // A tap on the form closes the keyboard.
    screen->textF(1)->setFocus();
    // The tap is emitted as the scroll view's signal rather than sent as a mouse event, so only
    // the screen's handler for it is exercised.
    emit screen->scrollView()->tapped(QPointF(5, 300));
    EXPECT_FALSE(screen->textF(1)->hasFocus());
    // Neither the mismatch nor the tap may send a change request.
    EXPECT_EQ(server().receivedCount("UserDo/changePwd.do"), 0);
}

// The old password is left empty on purpose: the client sends it as it is and leaves the refusal
// to the server.
TEST_F(PasswordScreens, ChangeRefusedStaysWithTheFields) {
    const QString phone = freshPhone();
    ASSERT_TRUE(registerAccount(phone, "abcdef"));
    ASSERT_TRUE(signIn(phone, "abcdef"));
    ModifyPwdViewController *screen = openChange();
    ASSERT_TRUE(screen);
    screen->textF(1)->setText("newpass1");
    screen->textF(2)->setText("newpass1");
    screen->barButton(0)->click(); // empty old password: sent empty, refused by the server
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server().receivedCount("UserDo/changePwd.do") == 1; }));
    const QJsonObject sent = server().lastReceived("UserDo/changePwd.do");
    const QJsonObject fields = sent.value("fields").toObject();
    // The server's log keeps only the sizes of password fields.
    EXPECT_EQ(sent.value("secretSizes").toObject(), QJsonObject({{"oldPwd", 0}, {"newPwd", 8}}));
    // user_id must match the stored login that signIn created.
    EXPECT_EQ(fields.value("user_id").toString(), Login::getUserInfo().userId().toString());
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleHudTips().contains("旧密码错误"); }));
    EXPECT_EQ(screen->navigationController()->topViewController(), screen);
    // After the refusal, the typed new password stays in place so the user can correct only the
    // old one.
    EXPECT_EQ(screen->textF(1)->text(), "newpass1");
}

// Each profile gets a fresh account, because the first pass changes the password and a shared
// account would no longer sign in with the old one.
TEST_F(PasswordScreens, ChangeEndsOnAFreshLoginWithTheNewPasswordRemembered) {
    for (const DeviceProfile &profile : {kSmallPhone, kLargePhone}) {
        const QString phone = freshPhone();
        ASSERT_TRUE(registerAccount(phone, "abcdef"));
        ASSERT_TRUE(signIn(phone, "abcdef"));
        Login::setRememberedPassword(QStringLiteral("abcdef")); // remember-me was on
        ModifyPwdViewController *screen = openChange(profile);
        ASSERT_TRUE(screen);
        screenshot(QStringLiteral("change_password_%1").arg(profile.name()));
        // These QPointers turn null when the old stack and screen are destroyed. The wait further
        // down uses that to prove they were released.
        QPointer<NavigationController> oldStack = screen->navigationController();
        QPointer<ModifyPwdViewController> oldScreen(screen);
        screen->textF(0)->setText("abcdef");
        screen->textF(1)->setText("changed_1");
        screen->textF(2)->setText("changed_1");
        screen->barButton(0)->click();
        // Success is detected by the root navigation changing, because the app builds a new stack.
        // The 10-second bound covers the request and the swap.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rootNavigation() != oldStack.data(); }, 10000));
        NavigationController *fresh = rootNavigation();
        ASSERT_TRUE(fresh);
        ASSERT_EQ(fresh->viewControllers().size(), 1);
        auto *login = qobject_cast<LoginViewController *>(fresh->topViewController());
        ASSERT_TRUE(login);
        EXPECT_TRUE(visibleHudTips().contains("密码修改成功，请重新登录"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return oldStack.isNull() && oldScreen.isNull(); }));
        // With remember-me on, the remembered password becomes the new one. The fresh login form
        // is prefilled with it, and its remember button stays selected.
        EXPECT_EQ(Login::rememberedPassword(), std::optional<QString>("changed_1"));
        EXPECT_EQ(login->textField(1)->text(), "changed_1");
        EXPECT_TRUE(login->rememberButton()->isSelected());
        // The old password must now fail and the new one succeed, which shows the server really
        // changed it.
        EXPECT_FALSE(signIn(phone, "abcdef"));
        EXPECT_TRUE(signIn(phone, "changed_1"));
    }
    // Remember-me off: nothing is remembered afterwards either.
    const QString phone = freshPhone();
    ASSERT_TRUE(registerAccount(phone, "abcdef"));
    ASSERT_TRUE(signIn(phone, "abcdef"));
    // Clearing the remembered password stands for remember-me being off before the change.
    Login::setRememberedPassword(std::nullopt);
    ModifyPwdViewController *screen = openChange();
    screen->textF(0)->setText("abcdef");
    screen->textF(1)->setText("changed_2");
    screen->textF(2)->setText("changed_2");
    QPointer<NavigationController> oldStack = screen->navigationController();
    screen->barButton(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootNavigation() != oldStack.data(); }, 10000));
    // With remember-me off, a successful change must not start remembering the new password.
    EXPECT_FALSE(Login::rememberedPassword().has_value());
}

} // namespace
} // namespace kestrune::test
