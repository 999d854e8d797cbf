/*
 * Tests NavigationController inside an AppWindow. It covers the bar, pushes and pops with their
 * slide animations and appearance hooks, keyboard back navigation, bar buttons, bar hiding,
 * resizes during animations, modal presentation, the kept-screen slot reached through
 * setHangViewController, and which object destroys each screen. Screen logs its hooks, can run a
 * callback after it disappears, and bumps an optional counter when destroyed, so tests can count
 * deletions exactly. NavigationTest builds a window whose root is a stack over a Screen titled
 * Kestrune. Because deletions are deferred, tests call flushDeletes before checking counters or
 * QPointers. The default profile's 375-wide window gives a 64-pixel bar and a 375 by 603 content
 * area beneath it.
 */
#include <memory>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/hud.h"
#include "platform/navigation_bar.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {
namespace {

// A screen that records its hooks and counts how often it is destroyed.
class Screen : public ViewController {
public:
    // destroyed is optional. When it is given, the destructor increments it, and several screens
    // may share one counter.
    explicit Screen(const QString &title, int *destroyed = nullptr) : m_destroyed(destroyed) {
        setTitle(title);
    }
    ~Screen() override {
        if (m_destroyed)
            ++*m_destroyed;
    }

    QStringList log;
    int state = 0; // stands for whatever work the screen keeps
    // Runs at the end of viewDidDisappear, after the hook has been logged.
    std::function<void(Screen *)> onDidDisappear;

protected:
    void viewWillAppear(bool) override { log << "willAppear"; }
    void viewDidAppear(bool) override { log << "didAppear"; }
    void viewWillDisappear(bool) override { log << "willDisappear"; }
    void viewDidDisappear(bool) override {
        log << "didDisappear";
        if (onDidDisappear)
            onDidDisappear(this);
    }

private:
    int *m_destroyed;
};

// processEvents runs queued work that may itself call deleteLater. sendPostedEvents then delivers
// every pending DeferredDelete.
void flushDeletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = std::make_unique<AppWindow>(DeviceProfile::defaultProfile());
        // m_rootDestroyed counts the root's deletion, so the root-replacement test can expect
        // exactly one.
        m_root = new Screen(QStringLiteral("Kestrune"), &m_rootDestroyed);
        m_nav = new NavigationController(m_root);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
    }
    // The window is destroyed first; flushDeletes then runs whatever deletions are still pending.
    void TearDown() override {
        m_window.reset();
        flushDeletes();
    }

    QString barTitle() const { return m_nav->navigationBar()->titleLabel()->text(); }
    bool backShown() const {
        // isVisibleTo checks the back button's own visibility up to the window, whether or not the
        // window is on screen.
        return m_nav->navigationBar()->backButton()->isVisibleTo(m_window.get());
    }
    // The push or pop slide has ended.
    bool slideEnds() {
        // True once the controller reports no running transition, within waitUntil's default
        // timeout.
        return test::waitUntil([this] { return !m_nav->isTransitioning(); });
    }

    std::unique_ptr<AppWindow> m_window;
    NavigationController *m_nav = nullptr;
    Screen *m_root = nullptr;
    int m_rootDestroyed = 0;
};

TEST_F(NavigationTest, BarLooksAndSitsUnderTheStatusBar) {
    NavigationBar *bar = m_nav->navigationBar();
    // The bar covers the 20-pixel status strip plus a 44-pixel title row: 20 + 44 = 64.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 375, 64)); // theme colour behind the status strip
    EXPECT_EQ(bar->titleLabel()->geometry().top(), 20);
    EXPECT_EQ(bar->titleLabel()->geometry().height(), 44);
    EXPECT_EQ(NavigationBar::barColor(), QColor(QStringLiteral("#2aacff")));
    EXPECT_EQ(bar->titleLabel()->font().pixelSize(), 20);
    EXPECT_TRUE(bar->titleLabel()->font().bold());
    EXPECT_EQ(bar->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(bar->backButton()->text().isEmpty());
    EXPECT_EQ(barTitle(), QStringLiteral("Kestrune"));
    EXPECT_FALSE(backShown());
    // The content starts under the bar and fills the rest of the window: 667 - 64 = 603 high.
    EXPECT_EQ(m_root->view()->geometry(), QRect(0, 64, 375, 603));
    EXPECT_EQ(m_root->log, (QStringList{"willAppear", "didAppear"}));
}

TEST_F(NavigationTest, PushAndPopSlideAndReleaseThePoppedScreen) {
    int destroyed = 0;
    auto *second = new Screen(QStringLiteral("第二页"), &destroyed);
    // With an animated push, the top screen, title and back button change at once while the slide
    // runs, and so far only willAppear has fired.
    m_nav->pushViewController(second, true);
    EXPECT_EQ(m_nav->topViewController(), second);
    EXPECT_EQ(second->navigationController(), m_nav);
    EXPECT_EQ(barTitle(), QStringLiteral("第二页"));
    EXPECT_TRUE(backShown());
    EXPECT_TRUE(m_nav->isTransitioning());
    EXPECT_EQ(second->log, QStringList{"willAppear"});
    ASSERT_TRUE(slideEnds());
    EXPECT_EQ(second->log, (QStringList{"willAppear", "didAppear"}));
    // mid(2) skips the root's first willAppear and didAppear.
    EXPECT_EQ(m_root->log.mid(2), (QStringList{"willDisappear", "didDisappear"}));
    EXPECT_EQ(second->view()->geometry(), QRect(0, 64, 375, 603));
    // The covered root's view is hidden once the slide ends.
    EXPECT_FALSE(m_root->view()->isVisible());

    // The back button pops.
    QTest::mouseClick(m_nav->navigationBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(m_nav->topViewController(), m_root);
    EXPECT_EQ(barTitle(), QStringLiteral("Kestrune"));
    EXPECT_FALSE(backShown());
    ASSERT_TRUE(slideEnds());
    flushDeletes();
    // The popped screen is released by deferred deletion, so the count reads 1 only after
    // flushing.
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(m_root->view()->isVisible());
    // mid(4) skips the first appearance and the disappearance caused by the push.
    EXPECT_EQ(m_root->log.mid(4), (QStringList{"willAppear", "didAppear"}));

    EXPECT_EQ(m_nav->popViewControllerAnimated(true), nullptr); // the root stays
    EXPECT_EQ(m_nav->viewControllers(), QVector<ViewController *>{m_root});
}

// Escape and Alt+Left go back one screen where the back button shows, from wherever the
// focus is; not at the root, not where a left bar button stands instead of the back button,
// and not while something laid over the screens takes the input (an alert answers Escape
// itself, a spinner takes nothing).
TEST_F(NavigationTest, EscapeAndAltLeftGoBackWhereTheBackButtonShows) {
    // Keys are sent to the window handle, so they reach whichever widget has focus.
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window->windowHandle(), key, modifiers);
    };
    auto pushed = [this](const QString &title) {
        auto *screen = new Screen(title);
        m_nav->pushViewController(screen, false);
        return screen;
    };
    press(Qt::Key_Escape);
    EXPECT_EQ(m_nav->viewControllers().size(), 1); // the root has no back button

    // From a field of the screen, and from the window itself.
    Screen *withField = pushed(QStringLiteral("表单"));
    auto *field = new QLineEdit(withField->view());
    field->show();
    field->setFocus();
    ASSERT_EQ(m_window->focusWidget(), field);
    // Escape goes back even while a line edit of the screen holds focus.
    press(Qt::Key_Escape);
    EXPECT_EQ(m_nav->topViewController(), m_root);
    ASSERT_TRUE(slideEnds());
    pushed(QStringLiteral("第二页"));
    // The second route puts focus on the window itself and uses Alt+Left.
    m_window->setFocus();
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(m_nav->topViewController(), m_root);
    ASSERT_TRUE(slideEnds());
    press(Qt::Key_Left); // without Alt it is only a cursor key
    pushed(QStringLiteral("第二页"));
    press(Qt::Key_Left);
    // Left without Alt leaves both screens in place.
    EXPECT_EQ(m_nav->viewControllers().size(), 2);

    // A left bar button in place of the back button: the keys do nothing.
    Screen *closing = pushed(QStringLiteral("关闭"));
    closing->navigationItem()->setLeftBarButton(NavigationItem::makeTextButton("关闭"));
    // Setting a left button hides the back button, which turns the keys off for this screen.
    ASSERT_FALSE(backShown());
    press(Qt::Key_Escape);
    EXPECT_EQ(m_nav->topViewController(), closing);
    // Back to the root and one pushed screen, two in all, for the overlay checks below.
    m_nav->popViewControllerAnimated(false);

    // A spinner over the window takes the keys too.
    QPointer<Hud> spinner = Hud::showSpinner(m_window.get(), false);
    press(Qt::Key_Escape);
    // The spinner takes the Escape, so the stack stays at two screens.
    EXPECT_EQ(m_nav->viewControllers().size(), 2);
    spinner->hideAnimated(false);
    flushDeletes();

    // An alert answers Escape as its cancel; the next Escape goes back.
    auto *alert = new AlertView(QStringLiteral("提示"), QString(), QStringLiteral("取消"),
                                {QStringLiteral("退出")});
    QList<int> answered;
    alert->setClickedHandler([&answered](int index) { answered << index; });
    alert->show(m_window.get());
    press(Qt::Key_Escape);
    // Escape picked the cancel button, reported as index 0, and the alert took the key instead of
    // the stack.
    EXPECT_EQ(answered, QList<int>{0});
    EXPECT_EQ(m_nav->viewControllers().size(), 2);
    press(Qt::Key_Escape);
    // With the alert answered, the next Escape goes back as usual.
    EXPECT_EQ(m_nav->topViewController(), m_root);
}

TEST_F(NavigationTest, PushDuringASlideFinishesTheSlideFirst) {
    int destroyed = 0;
    auto *a = new Screen(QStringLiteral("a"), &destroyed);
    auto *b = new Screen(QStringLiteral("b"), &destroyed);
    m_nav->pushViewController(a, true);
    // b is pushed while a's slide is still running. The first slide is finished at once, so a
    // fully appears before it starts to disappear.
    m_nav->pushViewController(b, true);
    EXPECT_EQ(a->log, (QStringList{"willAppear", "didAppear", "willDisappear"}));
    // Popping to the root without animation releases both pushed screens, which share one counter.
    m_nav->popToRootViewControllerAnimated(false);
    flushDeletes();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(m_nav->topViewController(), m_root);
    EXPECT_TRUE(m_root->view()->isVisible());
}

TEST_F(NavigationTest, BarButtonsAndTitleFollowTheTopScreen) {
    auto *second = new Screen(QStringLiteral("资料"));
    QPushButton *save = NavigationItem::makeTextButton(QStringLiteral("保存"));
    second->navigationItem()->setRightBarButton(save);
    m_nav->pushViewController(second, false);
    // The item's button is reparented into the bar while its screen is on top.
    EXPECT_EQ(save->parentWidget(), m_nav->navigationBar());
    EXPECT_TRUE(save->isVisibleTo(m_window.get()));
    // The button's right edge is 8 pixels in from 375. QRect::right is the last pixel, so it is
    // 375 - 8 - 1 = 366.
    EXPECT_EQ(save->geometry().right(), 375 - 8 - 1);
    EXPECT_TRUE(backShown());

    second->setTitle(QStringLiteral("修改资料"));
    // Renaming the top screen updates the bar title at once.
    EXPECT_EQ(barTitle(), QStringLiteral("修改资料"));

    // A left button replaces the back button.
    second->navigationItem()->setLeftBarButton(NavigationItem::makeTextButton("取消"));
    // Setting a left button on the shown screen takes the back button away immediately.
    EXPECT_FALSE(backShown());

    QPointer<QPushButton> saveP(save);
    m_nav->popViewControllerAnimated(false);
    // The button is hidden as soon as its screen is popped, before it is deleted.
    EXPECT_FALSE(saveP->isVisibleTo(m_window.get()));
    flushDeletes();
    EXPECT_TRUE(saveP.isNull()); // gone with its screen
}

TEST_F(NavigationTest, BarHidesAndShowsAnimated) {
    m_nav->setNavigationBarHidden(true, true);
    EXPECT_TRUE(m_nav->isNavigationBarHidden());
    // contentRect reports the full window at once. The view's geometry follows once the bar has
    // slid away.
    EXPECT_EQ(m_nav->contentRect(), m_window->rect());
    EXPECT_TRUE(test::waitUntil([this] { return !m_nav->navigationBar()->isVisible(); }));
    EXPECT_EQ(m_root->view()->geometry(), m_window->rect());

    m_nav->setNavigationBarHidden(false, true);
    // Showing the bar animates it back to y 0 and moves the content back under it.
    EXPECT_TRUE(test::waitUntil(
        [this] { return m_nav->navigationBar()->geometry() == QRect(0, 0, 375, 64); }));
    EXPECT_TRUE(
        test::waitUntil([this] { return m_root->view()->geometry() == QRect(0, 64, 375, 603); }));
    EXPECT_TRUE(m_nav->navigationBar()->isVisible());
}

// The window reaches another size while a slide or the bar's animation runs: what they
// took from the old size gives way at once, the bar and the screens take the new size.
TEST_F(NavigationTest, AResizeDuringAnAnimationLaysOutForTheNewSize) {
    struct Case {
        const char *name;
        bool barAnimation;
    };
    // In the push slide case, the push is animated and the bar stays still. In the bar animation
    // case, the push is instant and the bar hide is animated.
    for (const Case &c : {Case{"push slide", false}, Case{"bar animation", true}}) {
        SCOPED_TRACE(c.name);
        auto *second = new Screen(QStringLiteral("second"));
        m_nav->pushViewController(second, !c.barAnimation);
        if (c.barAnimation)
            m_nav->setNavigationBarHidden(true, true);
        // An animation must still be running when the resize arrives, or the case would test
        // nothing.
        ASSERT_FALSE(test::animationsEnded(m_nav));
        m_window->setFixedSize(320, 480);
        ASSERT_TRUE(test::waitUntil([this] { return m_window->width() == 320; }));
        // No waiting for the animations: the new size holds as soon as it arrives.
        const QRect content = m_nav->contentRect();
        // For a 320x480 window, content under the bar is 480 - 64 = 416 high from y 64. With the
        // bar hidden, the content is the whole window.
        EXPECT_EQ(content, c.barAnimation ? QRect(0, 0, 320, 480) : QRect(0, 64, 320, 416));
        EXPECT_FALSE(m_nav->isTransitioning());
        EXPECT_EQ(second->view()->geometry(), content);
        // A hidden bar sits just above the window at y -64, keeping its 64-pixel height.
        EXPECT_EQ(m_nav->navigationBar()->geometry(), QRect(0, c.barAnimation ? -64 : 0, 320, 64));
        ASSERT_TRUE(test::animationsEnd(m_nav));
        // Animations that finish later must not put back geometry taken from the old size.
        EXPECT_EQ(second->view()->geometry(), content);
        m_nav->setNavigationBarHidden(false, false);
        m_nav->popViewControllerAnimated(false);
        // Restores the profile size for the next case and for the later checks.
        m_window->setFixedSize(DeviceProfile::defaultProfile().size());
        ASSERT_TRUE(test::waitUntil([this] { return m_window->width() == 375; }));
        EXPECT_EQ(m_root->view()->geometry(), QRect(0, 64, 375, 603));
    }
}

// A screen that hides the bar each time it appears, and one that shows it again.
class BarScreen : public Screen {
public:
    BarScreen(const QString &title, bool hidesBar) : Screen(title), m_hidesBar(hidesBar) {}

protected:
    void viewWillAppear(bool animated) override {
        Screen::viewWillAppear(animated);
        // Calls through navigationController(), so this screen must already be on a stack when it
        // appears.
        navigationController()->setNavigationBarHidden(m_hidesBar, animated);
    }

private:
    // True hides the bar when the screen appears; false shows it.
    bool m_hidesBar;
};

TEST_F(NavigationTest, ScreensHideAndShowTheBarAsTheyAppear) {
    auto *login = new BarScreen(QStringLiteral("登录"), true);
    auto *loginNav = new NavigationController(login);
    m_window->setRootViewController(loginNav);
    // login hides the bar from viewWillAppear during installation, so the flag holds at once,
    // while the geometry follows the animation.
    EXPECT_TRUE(loginNav->isNavigationBarHidden());
    EXPECT_TRUE(test::waitUntil([&] { return login->view()->geometry() == m_window->rect(); }));

    auto *registration = new BarScreen(QStringLiteral("注册"), false);
    loginNav->pushViewController(registration, true);
    // registration asks for the bar back as it is about to appear, so the flag changes as soon as
    // the push starts.
    EXPECT_FALSE(loginNav->isNavigationBarHidden());
    EXPECT_TRUE(test::waitUntil([&] {
        return !loginNav->isTransitioning() &&
               loginNav->navigationBar()->geometry() == QRect(0, 0, 375, 64);
    }));
    EXPECT_TRUE(loginNav->navigationBar()->isVisible());
    EXPECT_EQ(registration->view()->geometry(), QRect(0, 64, 375, 603));

    loginNav->popViewControllerAnimated(true);
    // Popping makes login appear again, and its hook hides the bar once more.
    EXPECT_TRUE(loginNav->isNavigationBarHidden());
    EXPECT_TRUE(test::waitUntil(
        [&] { return !loginNav->isTransitioning() && !loginNav->navigationBar()->isVisible(); }));
    EXPECT_TRUE(test::waitUntil([&] { return login->view()->geometry() == m_window->rect(); }));
}

TEST_F(NavigationTest, PresentsOneOtherStackAtATime) {
    int destroyed = 0;
    auto *messages = new Screen(QStringLiteral("消息"), &destroyed);
    auto *modal = new NavigationController(messages);
    bool presentedDone = false;
    // presentViewController returns true when it accepts; the lambda runs when the present
    // animation completes.
    ASSERT_TRUE(m_nav->presentViewController(modal, true, [&] { presentedDone = true; }));
    EXPECT_EQ(m_nav->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), m_nav);
    ASSERT_TRUE(test::waitUntil([&presentedDone] { return presentedDone; }));
    // A presented stack covers the whole window, including the status-strip area.
    EXPECT_EQ(modal->view()->geometry(), m_window->rect());
    EXPECT_EQ(messages->log, (QStringList{"willAppear", "didAppear"}));
    EXPECT_EQ(m_root->log.mid(2), (QStringList{"willDisappear", "didDisappear"}));
    // The status bar stays above the presented stack.
    EXPECT_LT(m_window->children().indexOf(modal->view()),
              m_window->children().indexOf(m_window->statusBar()));

    int refusedDestroyed = 0;
    QPointer<Screen> refused(new Screen(QStringLiteral("x"), &refusedDestroyed));
    // A second presentation while one is showing is refused. The refused screen is then deleted by
    // the controller, as its counter shows after flushing.
    EXPECT_FALSE(m_nav->presentViewController(refused, false));
    EXPECT_EQ(m_nav->presentedViewController(), modal);
    flushDeletes();
    EXPECT_EQ(refusedDestroyed, 1);

    // Dismissed from inside the presented stack.
    bool dismissed = false;
    // Dismissal may be asked for by a screen inside the presented stack, not only by the
    // presenter.
    messages->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    ASSERT_TRUE(test::waitUntil([&dismissed] { return dismissed; }));
    flushDeletes();
    // Dismissal deletes the presented stack together with its screen.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(m_nav->presentedViewController(), nullptr);
    EXPECT_EQ(m_root->log.mid(4), (QStringList{"willAppear", "didAppear"}));

    // Free again for the next presentation.
    EXPECT_TRUE(m_nav->presentViewController(new Screen(QStringLiteral("y")), false));
}

// The kept-screen slot: owned by the slot while off the stack, never destroyed by a pop,
// destroyed when emptied only if it is off the stack.
TEST_F(NavigationTest, KeptScreenSurvivesPopsAndKeepsItsState) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    // The slot owns the screen while it is off the stack.
    m_nav->setHangViewController(cache);
    m_nav->pushViewController(m_nav->hangViewController(), true);
    ASSERT_TRUE(slideEnds());
    cache->state = 42;
    // The pop leaves the kept screen alive and in the slot, though it is no longer on the stack.
    m_nav->popViewControllerAnimated(true);
    ASSERT_TRUE(slideEnds());
    flushDeletes();
    ASSERT_EQ(destroyed, 0);
    EXPECT_EQ(m_nav->hangViewController(), cache);
    EXPECT_FALSE(m_nav->contains(cache));

    m_nav->pushViewController(m_nav->hangViewController(), false);
    EXPECT_EQ(m_nav->topViewController(), cache);
    // It is the same object, so its state survives; the second push logs a second willAppear.
    EXPECT_EQ(cache->state, 42);
    EXPECT_EQ(cache->log.count("willAppear"), 2);

    // Emptying the slot while the screen is on the stack leaves it to the stack...
    m_nav->setHangViewController(nullptr);
    flushDeletes();
    EXPECT_EQ(destroyed, 0);
    // ...which releases it when popped.
    m_nav->popViewControllerAnimated(false);
    flushDeletes();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NavigationTest, EmptyingTheSlotOffTheStackDestroysTheScreenOnce) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    m_nav->setHangViewController(cache);
    // Left with nothing more to do, the screen empties the slot as it disappears.
    cache->onDidDisappear = [this](Screen *) { m_nav->setHangViewController(nullptr); };
    m_nav->pushViewController(cache, false);
    // At the end of this slide, viewDidDisappear empties the slot while the stack is letting the
    // screen go. The screen must still be deleted exactly once.
    m_nav->popViewControllerAnimated(true);
    ASSERT_TRUE(slideEnds());
    flushDeletes();
    // One deletion, even though both the pop and the slot released the screen.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(m_nav->hangViewController(), nullptr);

    // Replacing a kept screen that is off the stack destroys the old one.
    int destroyedOld = 0;
    m_nav->setHangViewController(new Screen(QStringLiteral("old"), &destroyedOld));
    // Only the screen displaced from the slot is deleted; the new one stays in the slot.
    m_nav->setHangViewController(new Screen(QStringLiteral("new")));
    flushDeletes();
    EXPECT_EQ(destroyedOld, 1);
}

TEST_F(NavigationTest, ReplacingTheRootDestroysTheStackAndTheKeptScreenOnce) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    auto *pushed = new Screen(QStringLiteral("另一页"), &destroyed);
    m_nav->setHangViewController(cache);
    m_nav->pushViewController(cache, false);
    m_nav->pushViewController(pushed, false);
    QPointer<NavigationController> oldNav(m_nav);

    auto *login = new Screen(QStringLiteral("登录"));
    // Replacing the root tears down the whole old stack: the kept screen, the other pushed screen
    // and the old root.
    m_window->setRootViewController(new NavigationController(login));
    ASSERT_TRUE(oldNav); // may still be on the caller's stack
    flushDeletes();
    EXPECT_TRUE(oldNav.isNull());
    // cache and pushed share one counter, so 2 means each was deleted once.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(m_rootDestroyed, 1);
    EXPECT_TRUE(login->view()->isVisible());
}

TEST_F(NavigationTest, AScreenTakenOverByAnotherStackHasOneOwner) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    m_nav->setHangViewController(cache);
    EXPECT_FALSE(cache->isViewLoaded()); // loads when first pushed
    {
        // A controller with automatic storage: leaving the block destroys it together with the
        // screens it holds.
        NavigationController other(new Screen(QStringLiteral("其他")));
        // Pushing the kept screen onto another stack takes it out of this slot, so only that stack
        // owns it.
        other.pushViewController(cache, false);
        EXPECT_EQ(m_nav->hangViewController(), nullptr);
        EXPECT_EQ(cache->navigationController(), &other);
    }
    // other's destructor deletes the screen directly, not deferred, and flushing afterwards finds
    // nothing more to delete.
    EXPECT_EQ(destroyed, 1);
    flushDeletes();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NavigationTest, LateCallbacksLeaveAGoneScreenAlone) {
    auto *detail = new Screen(QStringLiteral("详情"));
    m_nav->pushViewController(detail, false);
    // The QPointer clears when the screen is destroyed, which is what the timer callback checks.
    QPointer<Screen> guard(detail);
    bool touched = false;
    bool ran = false;
    // The test expects the popped screen to be gone before this fires 50 ms later, so the guard
    // must stop the write.
    QTimer::singleShot(50, [guard, &touched, &ran] {
        ran = true;
        if (guard) {
            guard->state = 1;
            touched = true;
        }
    });
    m_nav->popViewControllerAnimated(false);
    ASSERT_TRUE(test::waitUntil([&ran] { return ran; }));
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(touched);
}

TEST_F(NavigationTest, ScreenshotOfTheBar) {
    auto *second = new Screen(QStringLiteral("车辆采集"));
    // Saves an image of a pushed screen's bar showing a title and a right text button.
    second->navigationItem()->setRightBarButton(NavigationItem::makeTextButton("列表"));
    m_nav->pushViewController(second, false);
    m_window->snapshot().save(test::artifactPath("platform/navigation_bar.png"));
}

} // namespace
} // namespace kestrune::test
