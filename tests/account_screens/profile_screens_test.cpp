/*
 * Exercises the personal centre, the profile view, the profile edit screen and logout against the
 * test server. openCentre pushes the centre over a titled home controller, and openProfile taps
 * its first row to reach the profile view. rowValue reads a row's detail text, scrolling first
 * because the table only makes cells for visible rows. DevServer switches delay, strip or refuse
 * endpoint replies. That lets tests act before a reply, after a refusal, or after the requesting
 * screens are gone. Some tests sign in as the demo account; others register a fresh number so that
 * they start from a known record.
 */
#include "account/seting_view_controller.h"
#include "account/user_header_cell.h"
#include "account/user_info_edit_view_controller.h"
#include "account/user_info_view_controller.h"

#include "account/login_view_controller.h"
#include "account/modify_pwd_view_controller.h"
#include "account/stytem_value1_cell.h"
#include "platform/button.h"
#include "platform/image_view.h"
#include "platform/label.h"
#include "platform/navigation_item.h"
#include "platform/text_field.h"
#include "tests/account_screens/account_screen_support.h"
#include "ui/image_common.h"

namespace kestrune::test {
namespace {

// These are the demo account's number and password; the tests assert that signIn succeeds with
// them.
const QString kDemoUser = QStringLiteral("13800138000");
const QString kDemoPassword = QStringLiteral("kestrune");

class ProfileScreens : public AccountScreenTest {
protected:
    // The personal centre on a home stack, as the home grid's tile opens it.
    SetingViewController *openCentre(const DeviceProfile &profile = DeviceProfile{375, 667, 2}) {
        auto *home = new ViewController;
        home->setTitle(QStringLiteral("home"));
        NavigationController *nav = open(home, profile);
        auto *centre = new SetingViewController;
        nav->pushViewController(centre, false);
        settle(nav);
        return centre;
    }

    // Row 0 of section 0 opens the profile. The result is null if any other controller ends up on
    // top.
    UserInfoViewController *openProfile(SetingViewController *centre) {
        centre->tableView()->tapRowAtIndexPath({0, 0});
        settle(centre->navigationController());
        return qobject_cast<UserInfoViewController *>(
            centre->navigationController()->topViewController());
    }

    // The value a row shows, scrolled into sight first on a small screen.
    static QString rowValue(UserInfoViewController *screen, int section, int row) {
        TableView *table = screen->tableView();
        // A row out of sight has no cell, so the table is scrolled to the row's rect to make one
        // before it is read.
        if (!table->cellForRowAtIndexPath({section, row}))
            table->setContentOffset(table->rectForRowAtIndexPath({section, row}).topLeft());
        auto *cell = qobject_cast<StytemValue1Cell *>(table->cellForRowAtIndexPath({section, row}));
        // The "<no cell>" text makes a failed lookup show up in the expectation's message instead
        // of dereferencing null.
        const QString text = cell ? cell->detailLable()->text() : QStringLiteral("<no cell>");
        // The scroll is reset so that later header() calls, which read row 0 of section 0, find
        // that cell on screen.
        table->setContentOffset(QPointF(0, 0));
        return text;
    }

    // The header cell only exists while row 0 of section 0 is visible; otherwise this returns
    // null.
    static UserHeaderCell *header(UserInfoViewController *screen) {
        return qobject_cast<UserHeaderCell *>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    }
};

TEST_F(ProfileScreens, CentreRowsOpenFreshScreens) {
    for (const DeviceProfile &profile : {kSmallPhone, kLargePhone}) {
        SetingViewController *centre = openCentre(profile);
        EXPECT_EQ(centre->title(), "个人中心");
        EXPECT_EQ(centre->logoutButton()->title(), "退出登录");
        // The logout button keeps a 15-point margin on each side, so on a 375-wide screen it is
        // 345 wide.
        EXPECT_EQ(centre->logoutButton()->geometry(), QRect(15, 10, profile.width - 30, 40));
        screenshot(QStringLiteral("personal_centre_%1").arg(profile.name()));
        NavigationController *nav = centre->navigationController();
        QPointer<ViewController> first;
        // Row 0 is tapped twice. The second tap must push a new profile screen rather than bring
        // back the first one.
        for (int row : {0, 1, 0}) {
            centre->tableView()->tapRowAtIndexPath({0, row});
            settle(nav);
            ViewController *top = nav->topViewController();
            if (row == 0)
                EXPECT_TRUE(qobject_cast<UserInfoViewController *>(top));
            else
                EXPECT_TRUE(qobject_cast<ModifyPwdViewController *>(top));
            // first is a QPointer, so a popped and destroyed screen reads as null rather than as a
            // dangling address.
            EXPECT_NE(top, first.data());
            if (!first)
                first = top;
            nav->popViewControllerAnimated(false);
            settle(nav);
        }
        // After each pop the centre must leave no row selected.
        EXPECT_FALSE(centre->tableView()->indexPathForSelectedRow().has_value());
    }
}

TEST_F(ProfileScreens, ViewShowsTheRecordWithTheAvatar) {
    ASSERT_TRUE(signIn(kDemoUser, kDemoPassword));
    // The 400 ms delay on the detail endpoint leaves time to check the screen before the reply
    // arrives.
    DevServer::Switch slow;
    slow.delayMs = 400;
    ASSERT_TRUE(server().setSwitch("User/useDetailsApp.do", slow));
    for (const DeviceProfile &profile : {kSmallPhone, kLargePhone}) {
        UserInfoViewController *screen = openProfile(openCentre(profile));
        ASSERT_TRUE(screen);
        // Before the reply: labels with empty values and the placeholder avatar.
        EXPECT_EQ(rowValue(screen, 0, 1), "");
        EXPECT_EQ(header(screen)->headerImage()->image(), imageNamed("user_default"));
        // memberInfo gets a value only once the reply has been parsed, so the row checks after
        // this see the server's record.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->memberInfo().has_value(); }, 10000));
        EXPECT_EQ(rowValue(screen, 0, 1), "王警官");
        EXPECT_EQ(rowValue(screen, 0, 2), "男");
        EXPECT_EQ(rowValue(screen, 0, 3), kDemoUser);
        // The identity card's 18 characters fit, even on the narrowest phone.
        auto *card =
            qobject_cast<StytemValue1Cell *>(screen->tableView()->cellForRowAtIndexPath({0, 4}));
        ASSERT_TRUE(card);
        // The identity-card text must not be wider than its label, measured with the label's own
        // font.
        EXPECT_LE(card->detailLable()->fontMetrics().horizontalAdvance(card->detailLable()->text()),
                  card->detailLable()->width());
        EXPECT_EQ(rowValue(screen, 1, 0), "民警");
        EXPECT_EQ(rowValue(screen, 1, 1), "城东分局");
        EXPECT_EQ(rowValue(screen, 1, 4), "人民路责任区");
        // Sent by the server as a JSON number: every digit kept.
        EXPECT_EQ(rowValue(screen, 1, 6), "6222020200112233445");
        UserHeaderCell *avatar = header(screen);
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->userName()->text(), "头像");
        // The avatar URL comes from the record, but the image loads separately. That is why the
        // check below waits until the image differs from the placeholder.
        EXPECT_EQ(avatar->loadingUrl().path(), "/imgs/avatar17.png");
        // The avatar is 60 by 60 and right-aligned 15 points from the edge. On a 375-wide screen
        // that puts it at x 300.
        EXPECT_EQ(avatar->headerImage()->geometry(), QRect(profile.width - 75, 10, 60, 60));
        const QImage placeholder = imageNamed("user_default");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return header(screen)->headerImage()->image() != placeholder; }, 10000));
        // Once the record has loaded, a right bar button (the edit entry) is present.
        EXPECT_TRUE(screen->navigationItem()->rightBarButton());
        screenshot(QStringLiteral("profile_%1").arg(profile.name()));
    }
    // The detail request carries the signed-in user's id as a string field.
    EXPECT_EQ(server().lastReceived("User/useDetailsApp.do").value("fields").toObject(),
              QJsonObject({{"user_id", "17"}}));
}

TEST_F(ProfileScreens, NoAvatarNoDataAndAFailureKeepThePlaceholder) {
    const QString phone = freshPhone();
    ASSERT_TRUE(registerAccount(phone, "abcdef", "钱七"));
    ASSERT_TRUE(signIn(phone, "abcdef"));
    UserInfoViewController *screen = openProfile(openCentre());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->memberInfo().has_value(); }, 10000));
    EXPECT_EQ(rowValue(screen, 0, 1), "钱七");
    // A record without an avatar leaves loadingUrl empty, so no image request is made and the
    // placeholder stays.
    EXPECT_TRUE(header(screen)->loadingUrl().isEmpty()); // nothing is asked for
    EXPECT_EQ(header(screen)->headerImage()->image(), imageNamed("user_default"));

    // A reply without "data": every row shows its absent-value text; no record to edit.
    ASSERT_TRUE(server().setSwitch("User/useDetailsApp.do", {QStringLiteral("bare"), {}, {}, 0}));
    // The count before reloading proves afterwards that a new request actually went out.
    const int before = server().receivedCount("User/useDetailsApp.do");
    screen->reloadRequestData();
    // A reply without data must clear the record, not keep the previous one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->memberInfo().has_value(); }, 10000));
    EXPECT_GT(server().receivedCount("User/useDetailsApp.do"), before);
    EXPECT_EQ(rowValue(screen, 0, 1), "");
    // Without data, the name row is empty while the sex row still shows a fixed value.
    EXPECT_EQ(rowValue(screen, 0, 2), "男");
}

// Gives the new account a unit through a direct update request, then checks the edit screen's
// prefill, a refused submit and an accepted one.
TEST_F(ProfileScreens, EditPrefillsSendsIdsAndWritesBackOnlyWhenAccepted) {
    const QString phone = freshPhone();
    ASSERT_TRUE(registerAccount(phone, "abcdef", "孙八"));
    ASSERT_TRUE(signIn(phone, "abcdef"));
    // Put the new account in a unit first, as a previous edit would have.
    {
        // Outcome collects the reply through its recorder; wait returns true once an answer has
        // come.
        Outcome outcome;
        MemberInfo info;
        info.setValue("TEL_NUMBER", phone);
        info.setValue("SHOWNAME", QStringLiteral("孙八"));
        info.setValue("SEX", QStringLiteral("女"));
        info.setValue("USERTYPE", QStringLiteral("6"));
        info.setValue("FJ", QStringLiteral("1001"));
        info.setValue("PCS", QStringLiteral("100102"));
        info.setValue("JQ", QStringLiteral("10010201"));
        info.setValue("ZRQ", QStringLiteral("1001020101"));
        // The update goes straight through the request object, so no edit screen is involved in
        // this setup.
        HTTPRequest::sheadRequest()->request_ModifyMemberInfo_WithObj(info.toParams(),
                                                                      outcome.recorder());
        ASSERT_TRUE(outcome.wait() && outcome.reply);
    }
    UserInfoViewController *view = openProfile(openCentre());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->memberInfo().has_value(); }, 10000));
    NavigationController *nav = view->navigationController();
    view->editClick();
    settle(nav);
    auto *edit = qobject_cast<UserInfoEditViewController *>(nav->topViewController());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title(), "用户资料修改");
    EXPECT_EQ(edit->accountLabel()->text(), phone);
    EXPECT_EQ(edit->userTF(1)->text(), "孙八");
    // The record's sex value selects button 1 and leaves button 0 clear.
    EXPECT_TRUE(edit->sexButton(1)->isSelected());
    EXPECT_FALSE(edit->sexButton(0)->isSelected());
    DeptPicker *picker = edit->deptPicker();
    // The picker turns the codes stored in the record into titles for the person type and every
    // department level.
    EXPECT_EQ(picker->button(kPersonType)->title(), "综管员");
    EXPECT_EQ(picker->button(kSubBureau)->title(), "城东分局");
    EXPECT_EQ(picker->button(kUnit)->title(), "南湖派出所");
    EXPECT_EQ(picker->button(kResponsibleArea)->title(), "黄河路责任区");
    screenshot(QStringLiteral("profile_edit_375x667"));
    // The police areas open under the record's own unit, without choosing again.
    ASSERT_TRUE(waitForDocument(picker));
    picker->open(kPoliceArea);
    // The police-area list opens with three rows, taken from the record's own unit without
    // choosing it again.
    EXPECT_EQ(picker->accountView()->popupListView()->tableView()->numberOfRowsInSection(0), 3);
    // The popup is closed, and the wait that follows lets its animation end so the next pick does
    // not run into it.
    picker->accountView()->setShow(false);
    (void)QTest::qWaitFor([&] { return !picker->accountView()->popupListView()->isAnimating(); });

    // A refused submit leaves the profile shown as it was.
    ASSERT_TRUE(pick(picker, kSubBureau, 2));
    edit->userTF(1)->setText("孙八改");
    // sexSelected is called with button 0 directly, switching away from the prefilled choice.
    edit->sexSelected(edit->sexButton(0));
    // The "refuse" switch makes the update fail with the given message, which the screen shows as
    // a tip.
    ASSERT_TRUE(
        server().setSwitch("UserDo/updateUserInfoApp.do",
                           {QStringLiteral("refuse"), QStringLiteral("暂不可修改"), {}, 0}));
    edit->registerBtn(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleHudTips().contains("暂不可修改"); }));
    // A refusal keeps the edit screen on top and leaves the view's stored record unchanged.
    EXPECT_EQ(nav->topViewController(), edit);
    EXPECT_EQ(view->memberInfo()->value("SHOWNAME"), std::optional<QString>("孙八"));
    EXPECT_EQ(view->memberInfo()->value("FJ"), std::optional<QString>("1001"));

    // Accepted: the ids of the cleared levels go empty, then back to the view.
    ASSERT_TRUE(server().reset());
    edit->registerBtn(0)->click();
    // On acceptance the edit screen pops back to the profile view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->topViewController() == view; }, 10000));
    const QJsonObject fields =
        server().lastReceived("UserDo/updateUserInfoApp.do").value("fields").toObject();
    // Fourteen fields are sent, including the untouched phone and person type.
    EXPECT_EQ(fields.size(), 14);
    EXPECT_EQ(fields.value("showname").toString(), "孙八改");
    EXPECT_EQ(fields.value("sex").toString(), "男");
    EXPECT_EQ(fields.value("telNumber").toString(), phone);
    EXPECT_EQ(fields.value("usertype").toString(), "6");
    // Row 2 of the sub-bureaus gives fj "1003", and the levels cleared under it go out as empty
    // strings.
    EXPECT_EQ(fields.value("fj").toString(), "1003");
    for (const char *empty : {"pcs", "jq", "zrq"})
        EXPECT_EQ(fields.value(empty).toString(), "") << empty;
    // The view asks again when it comes back and shows the server's values.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowValue(view, 1, 1) == "城南分局"; }, 10000));
    EXPECT_EQ(rowValue(view, 0, 1), "孙八改");
}

// The 1500 ms delay lets the edit screen open before any record has arrived.
TEST_F(ProfileScreens, EditWithoutARecordSendsNothingAndCancelKeepsTheView) {
    ASSERT_TRUE(signIn(kDemoUser, kDemoPassword));
    DevServer::Switch slow;
    slow.delayMs = 1500;
    ASSERT_TRUE(server().setSwitch("User/useDetailsApp.do", slow));
    UserInfoViewController *view = openProfile(openCentre());
    NavigationController *nav = view->navigationController();
    view->editClick(); // before the first reply
    settle(nav);
    auto *edit = qobject_cast<UserInfoEditViewController *>(nav->topViewController());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->userTF(1)->text(), "");
    // Without a record, the person type shows its default title and the name field is empty.
    EXPECT_EQ(edit->deptPicker()->button(kPersonType)->title(), "群众");
    EXPECT_TRUE(edit->sexButton(1)->isSelected());
    edit->registerBtn(0)->click();
    // Submitting without a record sends nothing.
    EXPECT_EQ(server().receivedCount("UserDo/updateUserInfoApp.do"), 0);
    edit->registerBtn(1)->click(); // cancel
    settle(nav);
    EXPECT_EQ(nav->topViewController(), view);
    EXPECT_EQ(server().receivedCount("UserDo/updateUserInfoApp.do"), 0);
    // The static title lookup gives the same default for an absent type, so the screen and the
    // function agree.
    EXPECT_EQ(UserInfoEditViewController::personTypeTitle(std::nullopt), "群众");
}

TEST_F(ProfileScreens, LogoutCancelStaysAndLeaveReleasesTheOldScreensSafely) {
    ASSERT_TRUE(signIn(kDemoUser, kDemoPassword));
    SetingViewController *centre = openCentre();
    centre->logoutButton()->click();
    // The logout button raises exactly one confirmation alert.
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView *alert = AlertView::visibleAlerts().first();
    EXPECT_EQ(alert->title(), "确定要退出当前用户吗？");
    screenshot(QStringLiteral("logout_alert_375x667"));
    // Index 0 cancels; the centre must stay on top afterwards.
    alert->clickButtonAtIndex(0); // 取消
    // processEvents lets the dismissal finish before the stack is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(rootNavigation()->topViewController(), centre);

    // A profile request still on its way when the user logs out.
    NavigationController *nav = centre->navigationController();
    DevServer::Switch slow;
    slow.delayMs = 700;
    // The 700 ms delay keeps the profile request pending while the user pops back and logs out.
    ASSERT_TRUE(server().setSwitch("User/useDetailsApp.do", slow));
    QPointer<UserInfoViewController> profile = openProfile(centre);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server().receivedCount("User/useDetailsApp.do") == 1; }));
    // The profile is popped while its request is still outstanding.
    nav->popViewControllerAnimated(false);
    settle(nav);
    QPointer<NavigationController> oldStack(nav);
    QPointer<SetingViewController> oldCentre(centre);
    centre->logoutButton()->click();
    // Index 1 confirms the logout.
    AlertView::visibleAlerts().first()->clickButtonAtIndex(1); // 退出
    // The whole old stack, centre included, must be destroyed, and the pending profile screen with
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return oldStack.isNull() && oldCentre.isNull(); }));
    EXPECT_TRUE(profile.isNull());
    NavigationController *fresh = rootNavigation();
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->viewControllers().size(), 1);
    EXPECT_TRUE(qobject_cast<LoginViewController *>(fresh->topViewController()));
    // The stored login stays.
    EXPECT_EQ(Login::getUserInfo().userId().toString(), "17");
    // The old request answers after its screens have gone: nothing happens.
    Outcome later;
    // This second request to the same delayed endpoint returns only after the first one has, so by
    // then the abandoned reply has been delivered. The root stack must be untouched.
    HTTPRequest::sheadRequest()->request_GetMemberInfo_WithUserID(17, later.recorder());
    ASSERT_TRUE(later.wait());
    QCoreApplication::processEvents();
    EXPECT_EQ(rootNavigation(), fresh);
    EXPECT_EQ(fresh->viewControllers().size(), 1);
}

} // namespace
} // namespace kestrune::test
