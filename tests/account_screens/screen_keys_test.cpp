// Keys a desktop user presses on the real account screens: Enter in the last field submits
// the screen's main action, Escape closes a pick list and goes back where a back button
// shows, Alt+Left goes back too.
#include "account/login_view_controller.h"
#include "account/register_view_controller.h"

#include "platform/button.h"
#include "platform/text_field.h"
#include "tests/account_screens/account_screen_support.h"
#include "tests/support/hud_probe.h"

namespace kestrune::test {
namespace {

class ScreenKeys : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        LoginViewController::setRootSceneFactory([] {
            auto *home = new ViewController;
            home->setTitle(QStringLiteral("home"));
            return home;
        });
    }

    LoginViewController *openLogin() {
        auto *login = new LoginViewController;
        open(login, kSmallPhone);
        window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
        return login;
    }

    // As the keyboard sends it: to whatever holds the focus in the window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window()->windowHandle(), key, modifiers);
    }
    // A tap into the field, then typing over what it held.
    void typeInto(TextField *field, const QString &text) {
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
};

TEST_F(ScreenKeys, EnterInThePasswordFieldLogsIn) {
    LoginViewController *login = openLogin();
    typeInto(login->textField(0), QStringLiteral("13800138000"));
    press(Qt::Key_Return); // in the user name: the focus goes, nothing is sent
    EXPECT_FALSE(spinnerShows(login->view()));
    EXPECT_FALSE(login->textField(0)->hasFocus());
    typeInto(login->textField(1), QStringLiteral("kestrune"));
    press(Qt::Key_Return);
    EXPECT_TRUE(spinnerShows(login->view()));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return window()->rootViewController() &&
                   window()->rootViewController()->title() == QStringLiteral("home");
        },
        10000));
    EXPECT_EQ(server().receivedCount(QStringLiteral("User/Login.do")), 1);
}

TEST_F(ScreenKeys, RegistrationTakesEnterEscapeAndAltLeft) {
    LoginViewController *login = openLogin();
    press(Qt::Key_Escape); // the login screen has no back button
    EXPECT_EQ(rootNavigation()->viewControllers().size(), 1);
    login->registerButton()->click();
    NavigationController *nav = rootNavigation();
    settle(nav);
    auto *screen = qobject_cast<RegisterViewController *>(nav->topViewController());
    ASSERT_TRUE(screen);

    // Enter in the first field moves on without a check; in the last one it submits.
    typeInto(screen->userTF(0), QStringLiteral("1380013"));
    press(Qt::Key_Enter);
    EXPECT_TRUE(alertMessages().isEmpty());
    typeInto(screen->userTF(12), QStringLiteral("13800138000"));
    press(Qt::Key_Return);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("请输入有效的手机号码")});
    press(Qt::Key_Escape); // answers the alert, the screen stays
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(nav->topViewController(), screen);

    // Escape closes a pick list without a choice; the screen stays.
    DeptPicker *picker = screen->deptPicker();
    const QString personType = picker->button(kPersonType)->title();
    picker->open(kPersonType);
    WQPopupListView *popup = picker->accountView()->popupListView();
    ASSERT_TRUE(popup->isShowing());
    press(Qt::Key_Escape);
    EXPECT_FALSE(popup->isShowing());
    EXPECT_EQ(picker->button(kPersonType)->title(), personType);
    (void)QTest::qWaitFor([popup] { return !popup->isAnimating(); }, 3000);
    EXPECT_EQ(nav->topViewController(), screen);

    // Escape (here from the number field) goes back to the login screen.
    typeInto(screen->userTF(0), QStringLiteral("8"));
    press(Qt::Key_Escape);
    EXPECT_EQ(nav->topViewController(), login);
    settle(nav);
    EXPECT_TRUE(nav->isNavigationBarHidden());

    // And Alt+Left does the same.
    login->registerButton()->click();
    settle(nav);
    ASSERT_EQ(nav->viewControllers().size(), 2);
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(nav->topViewController(), login);
    settle(nav);
    EXPECT_EQ(server().receivedCount(QStringLiteral("UserDo/register.do")), 0);
}

} // namespace
} // namespace kestrune::test
