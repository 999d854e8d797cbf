#include <memory>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/app_window.h"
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
    explicit Screen(const QString &title, int *destroyed = nullptr) : m_destroyed(destroyed) {
        setTitle(title);
    }
    ~Screen() override {
        if (m_destroyed)
            ++*m_destroyed;
    }

    QStringList log;
    int state = 0; // stands for whatever work the screen keeps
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

void flushDeletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<AppWindow>(DeviceProfile::defaultProfile());
        root = new Screen(QStringLiteral("Kestrune"), &rootDestroyed);
        nav = new NavigationController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        flushDeletes();
    }

    QString barTitle() const { return nav->navigationBar()->titleLabel()->text(); }
    bool backShown() const { return nav->navigationBar()->backButton()->isVisibleTo(window.get()); }
    // The push or pop slide has ended.
    bool slideEnds() {
        return test::waitUntil([this] { return !nav->isTransitioning(); });
    }

    std::unique_ptr<AppWindow> window;
    NavigationController *nav = nullptr;
    Screen *root = nullptr;
    int rootDestroyed = 0;
};

TEST_F(NavigationTest, BarLooksAndSitsUnderTheStatusBar) {
    NavigationBar *bar = nav->navigationBar();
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
    EXPECT_EQ(root->view()->geometry(), QRect(0, 64, 375, 603));
    EXPECT_EQ(root->log, (QStringList{"willAppear", "didAppear"}));
}

TEST_F(NavigationTest, PushAndPopSlideAndReleaseThePoppedScreen) {
    int destroyed = 0;
    auto *second = new Screen(QStringLiteral("第二页"), &destroyed);
    nav->pushViewController(second, true);
    EXPECT_EQ(nav->topViewController(), second);
    EXPECT_EQ(second->navigationController(), nav);
    EXPECT_EQ(barTitle(), QStringLiteral("第二页"));
    EXPECT_TRUE(backShown());
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_EQ(second->log, QStringList{"willAppear"});
    ASSERT_TRUE(slideEnds());
    EXPECT_EQ(second->log, (QStringList{"willAppear", "didAppear"}));
    EXPECT_EQ(root->log.mid(2), (QStringList{"willDisappear", "didDisappear"}));
    EXPECT_EQ(second->view()->geometry(), QRect(0, 64, 375, 603));
    EXPECT_FALSE(root->view()->isVisible());

    // The back button pops.
    QTest::mouseClick(nav->navigationBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(barTitle(), QStringLiteral("Kestrune"));
    EXPECT_FALSE(backShown());
    ASSERT_TRUE(slideEnds());
    flushDeletes();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(root->view()->isVisible());
    EXPECT_EQ(root->log.mid(4), (QStringList{"willAppear", "didAppear"}));

    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr); // the root stays
    EXPECT_EQ(nav->viewControllers(), QVector<ViewController *>{root});
}

TEST_F(NavigationTest, PushDuringASlideFinishesTheSlideFirst) {
    int destroyed = 0;
    auto *a = new Screen(QStringLiteral("a"), &destroyed);
    auto *b = new Screen(QStringLiteral("b"), &destroyed);
    nav->pushViewController(a, true);
    nav->pushViewController(b, true);
    EXPECT_EQ(a->log, (QStringList{"willAppear", "didAppear", "willDisappear"}));
    nav->popToRootViewControllerAnimated(false);
    flushDeletes();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(root->view()->isVisible());
}

TEST_F(NavigationTest, BarButtonsAndTitleFollowTheTopScreen) {
    auto *second = new Screen(QStringLiteral("资料"));
    QPushButton *save = NavigationItem::makeTextButton(QStringLiteral("保存"));
    second->navigationItem()->setRightBarButton(save);
    nav->pushViewController(second, false);
    EXPECT_EQ(save->parentWidget(), nav->navigationBar());
    EXPECT_TRUE(save->isVisibleTo(window.get()));
    EXPECT_EQ(save->geometry().right(), 375 - 8 - 1);
    EXPECT_TRUE(backShown());

    second->setTitle(QStringLiteral("修改资料"));
    EXPECT_EQ(barTitle(), QStringLiteral("修改资料"));

    // A left button replaces the back button.
    second->navigationItem()->setLeftBarButton(NavigationItem::makeTextButton("取消"));
    EXPECT_FALSE(backShown());

    QPointer<QPushButton> saveP(save);
    nav->popViewControllerAnimated(false);
    EXPECT_FALSE(saveP->isVisibleTo(window.get()));
    flushDeletes();
    EXPECT_TRUE(saveP.isNull()); // gone with its screen
}

TEST_F(NavigationTest, BarHidesAndShowsAnimated) {
    nav->setNavigationBarHidden(true, true);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->contentRect(), window->rect());
    EXPECT_TRUE(test::waitUntil([this] { return !nav->navigationBar()->isVisible(); }));
    EXPECT_EQ(root->view()->geometry(), window->rect());

    nav->setNavigationBarHidden(false, true);
    EXPECT_TRUE(test::waitUntil(
        [this] { return nav->navigationBar()->geometry() == QRect(0, 0, 375, 64); }));
    EXPECT_TRUE(
        test::waitUntil([this] { return root->view()->geometry() == QRect(0, 64, 375, 603); }));
    EXPECT_TRUE(nav->navigationBar()->isVisible());
}

// A screen that hides the bar each time it appears, and one that shows it again.
class BarScreen : public Screen {
public:
    BarScreen(const QString &title, bool hidesBar) : Screen(title), m_hidesBar(hidesBar) {}

protected:
    void viewWillAppear(bool animated) override {
        Screen::viewWillAppear(animated);
        navigationController()->setNavigationBarHidden(m_hidesBar, animated);
    }

private:
    bool m_hidesBar;
};

TEST_F(NavigationTest, ScreensHideAndShowTheBarAsTheyAppear) {
    auto *login = new BarScreen(QStringLiteral("登录"), true);
    auto *loginNav = new NavigationController(login);
    window->setRootViewController(loginNav);
    EXPECT_TRUE(loginNav->isNavigationBarHidden());
    EXPECT_TRUE(test::waitUntil([&] { return login->view()->geometry() == window->rect(); }));

    auto *registration = new BarScreen(QStringLiteral("注册"), false);
    loginNav->pushViewController(registration, true);
    EXPECT_FALSE(loginNav->isNavigationBarHidden());
    EXPECT_TRUE(test::waitUntil([&] {
        return !loginNav->isTransitioning() &&
               loginNav->navigationBar()->geometry() == QRect(0, 0, 375, 64);
    }));
    EXPECT_TRUE(loginNav->navigationBar()->isVisible());
    EXPECT_EQ(registration->view()->geometry(), QRect(0, 64, 375, 603));

    loginNav->popViewControllerAnimated(true);
    EXPECT_TRUE(loginNav->isNavigationBarHidden());
    EXPECT_TRUE(test::waitUntil(
        [&] { return !loginNav->isTransitioning() && !loginNav->navigationBar()->isVisible(); }));
    EXPECT_TRUE(test::waitUntil([&] { return login->view()->geometry() == window->rect(); }));
}

TEST_F(NavigationTest, PresentsOneOtherStackAtATime) {
    int destroyed = 0;
    auto *messages = new Screen(QStringLiteral("消息"), &destroyed);
    auto *modal = new NavigationController(messages);
    bool presentedDone = false;
    ASSERT_TRUE(nav->presentViewController(modal, true, [&] { presentedDone = true; }));
    EXPECT_EQ(nav->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), nav);
    ASSERT_TRUE(test::waitUntil([&presentedDone] { return presentedDone; }));
    EXPECT_EQ(modal->view()->geometry(), window->rect());
    EXPECT_EQ(messages->log, (QStringList{"willAppear", "didAppear"}));
    EXPECT_EQ(root->log.mid(2), (QStringList{"willDisappear", "didDisappear"}));
    // The status bar stays above the presented stack.
    EXPECT_LT(window->children().indexOf(modal->view()),
              window->children().indexOf(window->statusBar()));

    int refusedDestroyed = 0;
    QPointer<Screen> refused(new Screen(QStringLiteral("x"), &refusedDestroyed));
    EXPECT_FALSE(nav->presentViewController(refused, false));
    EXPECT_EQ(nav->presentedViewController(), modal);
    flushDeletes();
    EXPECT_EQ(refusedDestroyed, 1);

    // Dismissed from inside the presented stack.
    bool dismissed = false;
    messages->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    ASSERT_TRUE(test::waitUntil([&dismissed] { return dismissed; }));
    flushDeletes();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(root->log.mid(4), (QStringList{"willAppear", "didAppear"}));

    // Free again for the next presentation.
    EXPECT_TRUE(nav->presentViewController(new Screen(QStringLiteral("y")), false));
}

// The kept-screen slot: owned by the slot while off the stack, never destroyed by a pop,
// destroyed when emptied only if it is off the stack.
TEST_F(NavigationTest, KeptScreenSurvivesPopsAndKeepsItsState) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    nav->setHangViewController(cache);
    nav->pushViewController(nav->hangViewController(), true);
    ASSERT_TRUE(slideEnds());
    cache->state = 42;
    nav->popViewControllerAnimated(true);
    ASSERT_TRUE(slideEnds());
    flushDeletes();
    ASSERT_EQ(destroyed, 0);
    EXPECT_EQ(nav->hangViewController(), cache);
    EXPECT_FALSE(nav->contains(cache));

    nav->pushViewController(nav->hangViewController(), false);
    EXPECT_EQ(nav->topViewController(), cache);
    EXPECT_EQ(cache->state, 42);
    EXPECT_EQ(cache->log.count("willAppear"), 2);

    // Emptying the slot while the screen is on the stack leaves it to the stack...
    nav->setHangViewController(nullptr);
    flushDeletes();
    EXPECT_EQ(destroyed, 0);
    // ...which releases it when popped.
    nav->popViewControllerAnimated(false);
    flushDeletes();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NavigationTest, EmptyingTheSlotOffTheStackDestroysTheScreenOnce) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    nav->setHangViewController(cache);
    // Left with nothing more to do, the screen empties the slot as it disappears.
    cache->onDidDisappear = [this](Screen *) { nav->setHangViewController(nullptr); };
    nav->pushViewController(cache, false);
    nav->popViewControllerAnimated(true);
    ASSERT_TRUE(slideEnds());
    flushDeletes();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(nav->hangViewController(), nullptr);

    // Replacing a kept screen that is off the stack destroys the old one.
    int destroyedOld = 0;
    nav->setHangViewController(new Screen(QStringLiteral("old"), &destroyedOld));
    nav->setHangViewController(new Screen(QStringLiteral("new")));
    flushDeletes();
    EXPECT_EQ(destroyedOld, 1);
}

TEST_F(NavigationTest, ReplacingTheRootDestroysTheStackAndTheKeptScreenOnce) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    auto *pushed = new Screen(QStringLiteral("另一页"), &destroyed);
    nav->setHangViewController(cache);
    nav->pushViewController(cache, false);
    nav->pushViewController(pushed, false);
    QPointer<NavigationController> oldNav(nav);

    auto *login = new Screen(QStringLiteral("登录"));
    window->setRootViewController(new NavigationController(login));
    ASSERT_TRUE(oldNav); // may still be on the caller's stack
    flushDeletes();
    EXPECT_TRUE(oldNav.isNull());
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(rootDestroyed, 1);
    EXPECT_TRUE(login->view()->isVisible());
}

TEST_F(NavigationTest, AScreenTakenOverByAnotherStackHasOneOwner) {
    int destroyed = 0;
    auto *cache = new Screen(QStringLiteral("缓存"), &destroyed);
    nav->setHangViewController(cache);
    EXPECT_FALSE(cache->isViewLoaded()); // loads when first pushed
    {
        NavigationController other(new Screen(QStringLiteral("其他")));
        other.pushViewController(cache, false);
        EXPECT_EQ(nav->hangViewController(), nullptr);
        EXPECT_EQ(cache->navigationController(), &other);
    }
    EXPECT_EQ(destroyed, 1);
    flushDeletes();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NavigationTest, LateCallbacksLeaveAGoneScreenAlone) {
    auto *detail = new Screen(QStringLiteral("详情"));
    nav->pushViewController(detail, false);
    QPointer<Screen> guard(detail);
    bool touched = false;
    bool ran = false;
    QTimer::singleShot(50, [guard, &touched, &ran] {
        ran = true;
        if (guard) {
            guard->state = 1;
            touched = true;
        }
    });
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(test::waitUntil([&ran] { return ran; }));
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(touched);
}

TEST_F(NavigationTest, ScreenshotOfTheBar) {
    auto *second = new Screen(QStringLiteral("车辆采集"));
    second->navigationItem()->setRightBarButton(NavigationItem::makeTextButton("列表"));
    nav->pushViewController(second, false);
    window->snapshot().save(test::artifactPath("platform/navigation_bar.png"));
}

} // namespace
} // namespace kestrune::test
