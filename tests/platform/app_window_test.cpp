/*
 * Checks that an AppWindow takes each known device profile's size, tracks which window is key,
 * replaces its root controller, and keeps overlays and the status bar in stacking order.
 * LoggingScreen appends one string per appearance hook, so the tests can compare the exact hook
 * order after setRootViewController. The replacement tests hold the old controller in a QPointer
 * and expect it to be gone only after posted DeferredDelete events are flushed. The stacking test
 * reads the window's child order; Qt paints later children above earlier ones.
 */
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/app_window.h"
#include "platform/view_controller.h"

namespace kestrune::test {
namespace {

// Records its appearance hooks.
class LoggingScreen : public ViewController {
public:
    // Hook names in call order. The tests compare this list with exact lists, so each hook must
    // append once per call.
    QStringList log;

protected:
    void configView() override { log << "configView"; }
    void viewWillAppear(bool) override { log << "willAppear"; }
    void viewDidAppear(bool) override { log << "didAppear"; }
    void viewWillDisappear(bool) override { log << "willDisappear"; }
    void viewDidDisappear(bool) override { log << "didDisappear"; }
};

TEST(AppWindow, PhoneSizedWithStatusBarStrip) {
    for (const auto &profile : DeviceProfile::known()) {
        AppWindow window(profile);
        EXPECT_EQ(window.size(), profile.size());
        // The status strip is 20 pixels high and spans the profile's full logical width.
        EXPECT_EQ(window.statusBar()->geometry(), QRect(0, 0, profile.width, 20));
        // The snapshot is compared with pixelSize, not size, so the image is expected at device
        // resolution rather than in logical units.
        EXPECT_EQ(window.snapshot().size(), profile.pixelSize());
    }
}

// There is one key window at a time: making the second window key takes that state from the first,
// which isKeyWindow then reports as false.
TEST(AppWindow, KeyWindowIsTheOneMadeKey) {
    AppWindow first;
    AppWindow second;
    first.makeKey();
    EXPECT_EQ(AppWindow::keyWindow(), &first);
    second.makeKey();
    EXPECT_EQ(AppWindow::keyWindow(), &second);
    EXPECT_TRUE(second.isKeyWindow());
    EXPECT_FALSE(first.isKeyWindow());
}

TEST(AppWindow, ReplacingTheRootDestroysTheOldOneFromTheEventLoop) {
    AppWindow window;
    auto *first = new LoggingScreen;
    window.setRootViewController(first);
    // Installing a root runs configView before the two appear hooks, and the root's view fills the
    // whole window rect.
    EXPECT_EQ(first->log, (QStringList{"configView", "willAppear", "didAppear"}));
    EXPECT_EQ(first->view()->geometry(), window.rect());
    EXPECT_TRUE(first->view()->isVisibleTo(&window));

    QPointer<LoggingScreen> old(first);
    auto *second = new LoggingScreen;
    window.setRootViewController(second);
    ASSERT_TRUE(old); // still alive: it may be the caller
    // mid(3) skips the three entries logged at installation, which leaves only the hooks run by
    // the replacement.
    EXPECT_EQ(old->log.mid(3), (QStringList{"willDisappear", "didDisappear"}));
    EXPECT_FALSE(old->view()->isVisibleTo(&window));
    EXPECT_EQ(window.rootViewController(), second);

    // The old root disappears only once DeferredDelete events are delivered, so its deletion is
    // posted rather than immediate.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(window.rootViewController(), second);
}

TEST(AppWindow, ReplacingTheRootAlsoHidesWhatItPresented) {
    AppWindow window;
    auto *root = new ViewController;
    window.setRootViewController(root);
    auto *modal = new ViewController;
    ASSERT_TRUE(root->presentViewController(modal, false));
    QPointer<ViewController> modalP(modal);
    // A modal presented by the old root is expected to be hidden at once and then deleted through
    // the same deferred deletion.
    window.setRootViewController(new ViewController);
    EXPECT_FALSE(modal->view()->isVisibleTo(&window));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(modalP.isNull());
}

TEST(AppWindow, OverlaysStayBelowTheStatusBar) {
    AppWindow window;
    window.setRootViewController(new ViewController);
    auto *overlay = new QWidget;
    window.addOverlay(overlay);
    // Index order in children() is stacking order, so the expected order from bottom to top is
    // root view, overlay, status bar.
    const QObjectList children = window.children();
    const auto indexOf = [&](QObject *o) { return children.indexOf(o); };
    EXPECT_LT(indexOf(window.rootViewController()->view()), indexOf(overlay));
    EXPECT_LT(indexOf(overlay), indexOf(window.statusBar()));
}

} // namespace
} // namespace kestrune::test
