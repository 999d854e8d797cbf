/*
 * Exercises the registration screen reached from the login screen's register button. It covers
 * layout on two screen sizes, the order of the validation tips, mirroring the typed number into
 * the account label, cancel, the department picker's cascade, the bar following the keyboard, and
 * the fields the server receives. The fixture keeps the login in a QPointer. fill writes phone,
 * password, confirmation and name into fields 0, 2, 3 and 4, and submitAndReadAlert dismisses
 * older alerts so the message read belongs to this click. Picker choices go through pick after
 * waitForDocument, and server switches delay or fail endpoints.
 */
#include "account/register_view_controller.h"

#include <QJsonArray>

#include "account/login_view_controller.h"
#include "platform/button.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/navigation_item.h"
#include "platform/scroll_view.h"
#include "platform/text_field.h"
#include "tests/account_screens/account_screen_support.h"

namespace kestrune::test {
namespace {

class RegisterScreen : public AccountScreenTest {
protected:
    // The login screen, then "注册" as a user taps it.
    RegisterViewController *openFromLogin(const DeviceProfile &profile = DeviceProfile{375, 667,
                                                                                       2}) {
        m_login = new LoginViewController;
        NavigationController *nav = open(m_login, profile);
        m_login->registerButton()->click();
        settle(nav);
        return qobject_cast<RegisterViewController *>(nav->topViewController());
    }

    // Field 1 is never written here; a separate test shows that the screen mirrors the number into
    // a label.
    static void fill(RegisterViewController *screen, const QString &phone, const QString &password,
                     const QString &confirmation, const QString &name) {
        screen->userTF(0)->setText(phone);
        screen->userTF(2)->setText(password);
        screen->userTF(3)->setText(confirmation);
        screen->userTF(4)->setText(name);
    }

    // Older alerts are dismissed first, so exactly one alert is visible afterwards and its message
    // belongs to this submit.
    QString submitAndReadAlert(RegisterViewController *screen) {
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->dismiss();
        screen->registerBtn(0)->click();
        const QStringList messages = alertMessages();
        // With no alert, an empty string is returned, so a missing tip fails the comparison
        // instead of crashing.
        return messages.isEmpty() ? QString() : messages.last();
    }

    QPointer<LoginViewController> m_login;
};

TEST_F(RegisterScreen, OpensFromLoginWithItsBarAndRows) {
    for (const DeviceProfile &profile : {kSmallPhone, kLargePhone}) {
        RegisterViewController *screen = openFromLogin(profile);
        ASSERT_TRUE(screen);
        NavigationController *nav = screen->navigationController();
        EXPECT_FALSE(nav->isNavigationBarHidden());
        EXPECT_EQ(screen->title(), "用户注册");
        // Two controllers, with the login under the register screen.
        EXPECT_EQ(nav->viewControllers().size(), 2);
        const qreal w = profile.width;
        // Fields start at x 115 and leave 20 points on the right: 240 wide on a 375-wide screen.
        // Fields 0 and 12 sit 480 points apart.
        EXPECT_EQ(screen->userTF(0)->geometry(), QRect(115, 10, int(w - 135), 30));
        EXPECT_EQ(screen->userTF(12)->geometry(), QRect(115, 490, int(w - 135), 30));
        // On a 375-wide screen the second bar button starts at 192.5 and is 172.5 wide before
        // toRect rounds the values.
        EXPECT_EQ(screen->registerBtn(1)->geometry(),
                  QRectF(10 + (w / 2 - 5), 5, w / 2 - 15, 40).toRect());
        // The bar lies at the bottom of the view, the form above it.
        EXPECT_EQ(screen->registerView()->geometry().bottom() + 1, screen->view()->height());
        // The 50 points taken off the scroll view are the bottom bar's height.
        EXPECT_EQ(screen->scrollView()->height(), screen->view()->height() - 50);
        // 530 is 10 points below the last field's bottom at 520.
        EXPECT_EQ(screen->scrollView()->contentSize(), QSizeF(w, 530));
        // An untouched form sends person type 1, and its button says so.
        EXPECT_EQ(screen->deptPicker()->button(kPersonType)->title(), "群众");
        EXPECT_EQ(screen->deptPicker()->button(kSubBureau)->title(), "请选择单位");
        EXPECT_EQ(screen->deptPicker()->button(kPoliceArea)->title(), "请选择警区");
        EXPECT_EQ(screen->deptPicker()->button(kResponsibleArea)->title(), "请选择负责区");
        screenshot(QStringLiteral("register_%1").arg(profile.name()));
        // Back to the login screen, whose bar hides again.
        nav->popViewControllerAnimated(false);
        settle(nav);
        // Popping back makes the login screen hide the navigation bar again.
        EXPECT_TRUE(nav->isNavigationBarHidden());
    }
}

TEST_F(RegisterScreen, TipsInOrderAndTheConfirmationLast) {
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    const QString phone = QStringLiteral("13800138001");
    // The cases show the checks in order: phone, password, name, then confirmation. An empty name
    // with a mismatched confirmation gets the name tip, and "abc de" fails despite having six
    // characters.
    struct Case {
        QString phone, password, confirmation, name, tip;
    } cases[] = {
        {"", "", "", "", "请输入有效的手机号码"},
        {"1380013800", "abcdef", "zzzzzz", "王", "请输入有效的手机号码"},
        {phone, "", "x", "王", "请输入6~18位的密码"},
        {phone, "abc de", "abc de", "王", "请输入6~18位的密码"},
        {phone, "abcdef", "zzzzzz", "", "请入名字"},
        {phone, "abcdef", "abcdeF", "王", "两次密码不相符"},
    };
    for (const Case &c : cases) {
        fill(screen, c.phone, c.password, c.confirmation, c.name);
        EXPECT_EQ(submitAndReadAlert(screen), c.tip) << c.tip.toStdString();
        // One alert per round, because the previous one was dismissed; the title and button text
        // are checked each time.
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
        EXPECT_EQ(AlertView::visibleAlerts().first()->title(), "提示");
        EXPECT_EQ(AlertView::visibleAlerts().first()->buttonTitleAtIndex(0), "知道了");
    }
    screenshot(QStringLiteral("register_tip_375x667"));
    EXPECT_EQ(server().receivedCount("UserDo/register.do"), 0);
    // Failed validation leaves the form as typed; the last case's phone is still there.
    EXPECT_EQ(screen->userTF(0)->text(), phone); // the form stays as typed
}

TEST_F(RegisterScreen, TypingTheNumberMirrorsTheAccount) {
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    screen->userTF(0)->setFocus();
    // keyClicks sends real key events, so the mirroring is driven by typing rather than by
    // setText.
    QTest::keyClicks(screen->userTF(0), "138");
    EXPECT_EQ(screen->userPhoneLab()->text(), "138");
    QTest::keyClick(screen->userTF(0), Qt::Key_Backspace);
    EXPECT_EQ(screen->userPhoneLab()->text(), "13");
}

TEST_F(RegisterScreen, CancelSendsNothingAndPopsLater) {
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    NavigationController *nav = screen->navigationController();
    fill(screen, freshPhone(), "abcdef", "abcdef", "王");
    screen->userTF(4)->setFocus();
    // Cancel clears focus at once, but the pop is delayed; the 3-second bound covers that delay.
    screen->registerBtn(1)->click();
    EXPECT_FALSE(screen->userTF(4)->hasFocus()); // the keyboard goes at once
    EXPECT_EQ(nav->topViewController(), screen); // the pop waits 0.3 s
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->viewControllers().size() == 1; }, 3000));
    EXPECT_EQ(nav->topViewController(), m_login.data());
    EXPECT_EQ(server().receivedCount("UserDo/register.do"), 0);
}

TEST_F(RegisterScreen, RegistersThroughAllFourLevelsAndReturnsOnce) {
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    NavigationController *nav = screen->navigationController();
    DeptPicker *picker = screen->deptPicker();
    ASSERT_TRUE(waitForDocument(picker));
    // pick takes a level and a row and returns true once the choice has taken effect.
    ASSERT_TRUE(pick(picker, kPersonType, 7)); // 辅警
    ASSERT_TRUE(pick(picker, kSubBureau, 1));  // second sub-bureau
    ASSERT_TRUE(pick(picker, kUnit, 2));
    ASSERT_TRUE(pick(picker, kPoliceArea, 1));
    picker->open(kResponsibleArea);
    screenshot(QStringLiteral("register_picker_375x667"));
    // The last level is chosen by tapping the popup's table directly so that the open popup can be
    // screenshotted first.
    picker->accountView()->popupListView()->tableView()->tapRowAtIndexPath({0, 2});
    (void)QTest::qWaitFor([&] { return !picker->accountView()->popupListView()->isAnimating(); });
    // The chosen responsible area is read back from the cascade so its name can be compared with
    // the title and the sent field.
    const UserDept area = *picker->cascade().slot(kResponsibleArea);
    EXPECT_EQ(picker->button(kResponsibleArea)->title(), area.name);
    screenshot(QStringLiteral("register_filled_375x667"));

    const QString phone = freshPhone();
    fill(screen, phone, "secret_1", "secret_1", "李四");
    screen->userTF(5)->setText("示范银行");
    screen->userTF(6)->setText("6222020200112233446");
    screen->userTF(12)->setText("13800138000");
    // A slow server: the spinner covers the form, so a second tap cannot send again.
    DevServer::Switch slow;
    // The 600 ms delay keeps the request pending long enough to check that the form is covered.
    slow.delayMs = 600;
    ASSERT_TRUE(server().setSwitch("UserDo/register.do", slow));
    screen->registerBtn(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server().receivedCount("UserDo/register.do") == 1; }));
    // While the spinner is up the register button cannot be reached, which stops a second send.
    EXPECT_FALSE(reachable(screen->registerBtn(0)));
    screenshot(QStringLiteral("register_sending_375x667"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->viewControllers().size() == 1; }, 10000));
    settle(nav);
    EXPECT_EQ(nav->topViewController(), m_login.data());
    EXPECT_TRUE(visibleHudTips().contains("注册成功，请登录"));
    // The tip lies over the login screen, where the user can read it.
    Hud *tip = nullptr;
    // The last text-mode HUD in the window is taken as the success tip.
    for (Hud *hud : Hud::hudsIn(window()))
        if (hud->mode() == Hud::Mode::Text)
            tip = hud;
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->isVisible());
    // The tip must sit above the login screen rather than being left behind on the popped form.
    EXPECT_TRUE(liesOnTop(tip));
    screenshot(QStringLiteral("register_done_375x667"));
    // Despite the covered second tap, exactly one registration was sent.
    EXPECT_EQ(server().receivedCount("UserDo/register.do"), 1);

    const QJsonObject sent = server().lastReceived("UserDo/register.do");
    const QJsonObject fields = sent.value("fields").toObject();
    // 16 fields; the server's log keeps the password's size only.
    EXPECT_EQ(fields.size(), 15);
    EXPECT_TRUE(sent.value("secretSizes").toObject().contains("password"));
    EXPECT_EQ(fields.value("username").toString(), phone);
    EXPECT_EQ(fields.value("telNumber").toString(), phone);
    EXPECT_EQ(fields.value("usertype").toString(), "8");
    EXPECT_EQ(fields.value("fj").toString(), "1002");
    EXPECT_EQ(fields.value("pcs").toString(), "100203");
    EXPECT_EQ(fields.value("jq").toString(), "10020302");
    // Unlike the other levels, which are sent as ids, the responsible area is sent by its name.
    EXPECT_EQ(fields.value("zrq").toString(), area.name); // the responsible area by name
    EXPECT_EQ(fields.value("bankcardNo").toString(), "6222020200112233446");
    EXPECT_EQ(fields.value("tuijianren").toString(), "13800138000");
    // Fields the form does not fill are sent as empty strings, not left out.
    for (const char *empty : {"sex", "cardId", "mjjh"})
        EXPECT_EQ(fields.value(empty).toString(), "") << empty;
    EXPECT_EQ(fields.value("os").toString(), "iOS");
    // The new account signs in.
    EXPECT_TRUE(signIn(phone, "secret_1"));
}

// Back on the login screen after "注册成功，请登录", the form shows the number just
// registered and no password, not the previous user's account and remembered password.
TEST_F(RegisterScreen, AfterRegisteringTheLoginFormShowsTheNewAccount) {
    // A previous user's login and remembered password are stored first, so the login form starts
    // prefilled with that account.
    Login::doLogin(
        QJsonObject{{"code", 1}, {"success", true}, {"userid", 17}, {"username", "13800138000"}});
    Login::setRememberedPassword(QStringLiteral("kestrune"));
    RegisterViewController *screen = openFromLogin(kSmallPhone);
    ASSERT_TRUE(screen);
    NavigationController *nav = screen->navigationController();
    ASSERT_EQ(m_login->textField(0)->text(), "13800138000");
    const QString phone = freshPhone();
    fill(screen, phone, "secret_2", "secret_2", "王五");
    screen->registerBtn(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->viewControllers().size() == 1; }, 10000));
    settle(nav);
    ASSERT_EQ(nav->topViewController(), m_login.data());
    // After registering, the form shows the new number and an empty password.
    EXPECT_EQ(m_login->textField(0)->text(), phone);
    EXPECT_EQ(m_login->textField(1)->text(), QString());
    // The login button stays disabled while the password is empty, and typing one enables it.
    EXPECT_FALSE(m_login->loginButton()->isEnabled()); // until the new password is typed
    screenshot(QStringLiteral("register_back_to_login_320x480"));
    m_login->textField(1)->setText("secret_2");
    EXPECT_TRUE(m_login->loginButton()->isEnabled());
}

TEST_F(RegisterScreen, ANewSubBureauClearsTheLowerLevels) {
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    DeptPicker *picker = screen->deptPicker();
    // Before the document (or before a sub-bureau) the lower lists open empty.
    picker->open(kUnit);
    // Before the document has loaded, a lower level still opens its popup, but with no rows.
    EXPECT_TRUE(picker->accountView()->popupListView()->isShowing());
    EXPECT_EQ(picker->accountView()->popupListView()->tableView()->numberOfRowsInSection(0), 0);
    picker->accountView()->setShow(false);
    ASSERT_TRUE(waitForDocument(picker));
    // Row 0 is picked at every department level.
    for (int level : {kSubBureau, kUnit, kPoliceArea, kResponsibleArea})
        ASSERT_TRUE(pick(picker, level, 0)) << level;
    // Picking the same sub-bureau again still clears the three levels below it.
    ASSERT_TRUE(pick(picker, kSubBureau, 0)); // the same one again
    EXPECT_EQ(picker->button(kUnit)->title(), "请选择单位");
    EXPECT_EQ(picker->button(kPoliceArea)->title(), "请选择警区");
    EXPECT_EQ(picker->button(kResponsibleArea)->title(), "请选择负责区");
    // This number is already registered, so the request is sent and then refused by the server.
    fill(screen, "13800138000", "abcdef", "abcdef", "王"); // already registered: refused
    screen->registerBtn(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server().receivedCount("UserDo/register.do") == 1; }));
    const QJsonObject fields =
        server().lastReceived("UserDo/register.do").value("fields").toObject();
    EXPECT_EQ(fields.value("fj").toString(), "1001");
    for (const char *empty : {"pcs", "jq", "zrq"})
        EXPECT_EQ(fields.value(empty).toString(), "") << empty;
    // An untouched person type is sent as "1".
    EXPECT_EQ(fields.value("usertype").toString(), "1");
    // The refusal is shown and the screen stays with its form.
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleHudTips().contains("该手机号码已注册"); }));
    EXPECT_EQ(screen->navigationController()->topViewController(), screen);
    // After the refusal the spinner goes away and the button can be reached again; the form keeps
    // its values.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reachable(screen->registerBtn(0)); }));
    EXPECT_EQ(screen->userTF(2)->text(), "abcdef");
}

TEST_F(RegisterScreen, WithoutADocumentOnlyThePersonTypesOpen) {
    // The "http500" switch makes the department document fail to load.
    ASSERT_TRUE(server().setSwitch("data/dept.json", {QStringLiteral("http500"), {}, {}, 0}));
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    DeptPicker *picker = screen->deptPicker();
    // The failed fetch is awaited so the checks below run after the document is known to be
    // missing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server().receivedCount("data/dept.json") == 1; }));
    picker->open(kSubBureau);
    EXPECT_EQ(picker->accountView()->popupListView()->tableView()->numberOfRowsInSection(0), 0);
    picker->accountView()->setShow(false);
    // Person types do not depend on the document, so choosing one still works.
    ASSERT_TRUE(pick(picker, kPersonType, 7));
    EXPECT_EQ(picker->button(kPersonType)->title(), "辅警");
    fill(screen, "13800138000", "abcdef", "abcdef", "王");
    screen->registerBtn(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server().receivedCount("UserDo/register.do") == 1; }));
    const QJsonObject fields =
        server().lastReceived("UserDo/register.do").value("fields").toObject();
    EXPECT_EQ(fields.value("usertype").toString(), "8");
    // Without a document, fj is sent empty.
    EXPECT_EQ(fields.value("fj").toString(), "");
}

TEST_F(RegisterScreen, TheBarRidesOnTheKeyboard) {
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    // A 216-point keyboard on the 667-point screen puts its top at 451.
    const int keyboardTop = 667 - 216;
    KeyboardFrameChange up;
    up.endFrame = QRectF(0, keyboardTop, 375, 216);
    // The scroll view shrinks to 451 − 50 − 64 = 337, and the bar sits right below it.
    KeyboardNotifications::instance()->postKeyboardWillChangeFrame(up);
    // The view starts under the status and navigation bars (64 points).
    EXPECT_EQ(screen->scrollView()->height(), keyboardTop - 50 - 64);
    EXPECT_EQ(screen->registerView()->y(), screen->scrollView()->height());
    KeyboardFrameChange down;
    // An end frame starting at 667 means the keyboard is off screen, so the scroll view returns to
    // the view height minus the bar.
    down.endFrame = QRectF(0, 667, 375, 216);
    KeyboardNotifications::instance()->postKeyboardWillChangeFrame(down);
    EXPECT_EQ(screen->scrollView()->height(), screen->view()->height() - 50);
}

TEST_F(RegisterScreen, ACompletionAfterTheScreenWentDoesNothing) {
    RegisterViewController *screen = openFromLogin();
    ASSERT_TRUE(screen);
    NavigationController *nav = screen->navigationController();
    DevServer::Switch slow;
    slow.delayMs = 500;
    ASSERT_TRUE(server().setSwitch("UserDo/register.do", slow));
    fill(screen, freshPhone(), "abcdef", "abcdef", "王");
    screen->registerBtn(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server().receivedCount("UserDo/register.do") == 1; }));
    QPointer<RegisterViewController> gone(screen);
    // The screen is popped while its registration is still pending.
    nav->popViewControllerAnimated(false); // the back button
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }));
    // A later request to the same slow endpoint answers after the screen's one.
    Outcome later;
    // The second request to the same delayed endpoint answers after the screen's, so once it
    // returns the abandoned reply has arrived too.
    HTTPRequest::sheadRequest()->request_Register_WithParams({{"username", ""}}, later.recorder());
    ASSERT_TRUE(later.wait());
    QCoreApplication::processEvents();
    // The stack, the top controller and the tips must show no effect from that late reply.
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(nav->topViewController(), m_login.data());
    EXPECT_FALSE(visibleHudTips().contains("注册成功，请登录"));
}

} // namespace
} // namespace kestrune::test
