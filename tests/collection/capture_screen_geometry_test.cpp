// The capture screen's geometry follows the sizes it ends up with, whatever runs while they
// change (the push slide, the keyboard's slide), and the screen comes back from the cache
// list where it was before the plate keyboard scrolled it.
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include "collection/qv_custom_keyboard.h"
#include "platform/button.h"
#include "platform/keyboard_notifications.h"
#include "platform/navigation_bar.h"
#include "platform/scroll_view.h"
#include "platform/text_field.h"
#include "platform/theme.h"
#include "tests/collection/capture_on_stack.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {
namespace {

constexpr int kKeyboardTop = 480 - 216;

class CaptureScreenGeometry : public CaptureOnStack {
protected:
    // Raises the plate keyboard by a tap on the plate field; waits until it is up.
    void raiseKeyboard() {
        QTest::mouseClick(m_screen->plateField(), Qt::LeftButton);
        QVCustomKeyboard *keyboard = m_screen->plateKeyboard();
        ASSERT_TRUE(waitUntil(
            [keyboard] { return keyboard->isVisible() && keyboard->y() == kKeyboardTop; }));
    }
    // The top of the screen as painted below the navigation bar: the header photo, the
    // plate and the colour rows (the address below may change meanwhile).
    QImage paintedTop() {
        const QImage shot = m_window->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        const QRect top(m_nav->contentRect().topLeft(), QSize(320, 320));
        return shot.copy(QRect(top.topLeft() * dpr, top.size() * dpr));
    }
};

// The window is laid out before its size is final (17 points narrower than the phone) and
// reaches its size while the capture screen slides in.
TEST_F(CaptureScreenGeometry, TheWindowsFinalSizeDuringThePushIsTheScreensSize) {
    openWindow(QSize(320 - 17, 480));
    pushScreen(true);
    QPointer<QAbstractAnimation> slide = m_nav->findChild<QParallelAnimationGroup *>();
    ASSERT_TRUE(slide);
    slide->pause();
    slide->setCurrentTime(NavigationController::kTransitionMs / 2);
    m_window->setFixedSize(320, 480);
    ASSERT_TRUE(waitUntil([this] { return m_window->width() == 320; }));
    if (slide && slide->state() == QAbstractAnimation::Paused)
        slide->resume();
    ASSERT_TRUE(waitUntil([this] { return !m_nav->isTransitioning(); }));

    const QRect content(0, NavigationBar::kTotalHeight, 320, 480 - NavigationBar::kTotalHeight);
    EXPECT_EQ(m_nav->view()->geometry(), m_window->rect());
    EXPECT_EQ(m_nav->navigationBar()->width(), 320);
    EXPECT_EQ(m_screen->view()->geometry(), content);
    EXPECT_EQ(m_screen->scrollView()->geometry(), QRect(QPoint(), content.size()));
    EXPECT_EQ(m_window->statusBar()->width(), 320);
    // What the user sees: the "识别" button is painted whole at its place, 15 points from
    // the window's right edge, with the screen's white beyond it.
    Button *discern = m_screen->discernButton();
    const QRect button(discern->mapTo(m_window, QPoint()), discern->size());
    EXPECT_EQ(button, QRect(265, 218 + content.top(), 40, 24));
    const QImage shot = m_window->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    auto painted = [&](int x, int y) { return QColor(shot.pixel(int(x * dpr), int(y * dpr))); };
    const int y = button.top() + 3;
    EXPECT_EQ(painted(button.right() - 1, y), themeColor());
    EXPECT_EQ(painted(button.left() + 1, y), themeColor());
    EXPECT_EQ(painted(319, y), QColor(Qt::white));
}

// The keyboard's slide ends after the view changed size (the bar went away): the scroll
// view ends at the keyboard's edge for the view's new size, not the one the slide began with.
TEST_F(CaptureScreenGeometry, AKeyboardSlideEndsAtTheViewsSizeOfThen) {
    openWindow();
    pushScreen(false);
    QTest::mouseClick(m_screen->plateField(), Qt::LeftButton);
    QPointer<QPropertyAnimation> shrink = m_screen->scrollView()->findChild<QPropertyAnimation *>();
    ASSERT_TRUE(shrink);
    shrink->pause();
    m_nav->setNavigationBarHidden(true, false);
    ASSERT_EQ(m_screen->view()->geometry(), m_window->rect());
    if (shrink && shrink->state() == QAbstractAnimation::Paused)
        shrink->resume();
    QVCustomKeyboard *keyboard = m_screen->plateKeyboard();
    ASSERT_TRUE(waitUntil([&] {
        return !shrink && animationsEnded(m_screen->scrollView()) && keyboard->y() == kKeyboardTop;
    }));
    EXPECT_EQ(m_screen->scrollView()->geometry(), QRect(0, 0, 320, kKeyboardTop));
    // And back to the whole view when the keyboard leaves.
    m_screen->dismissKeyboard();
    ASSERT_TRUE(waitUntil([&] {
        return m_screen->scrollView()->geometry() == m_window->rect() &&
               animationsEnded(m_screen->scrollView());
    }));
}

// On the smallest phone the plate keyboard scrolls the screen to keep the plate in sight;
// the cache list opened meanwhile takes the keyboard away, and the screen comes back as it
// was before the keyboard came.
TEST_F(CaptureScreenGeometry, BackFromTheCacheListAtItsPlace) {
    openWindow();
    pushScreen(false);
    ScrollView *scroll = m_screen->scrollView();
    ASSERT_TRUE(waitUntil([&] { return animationsEnded(m_nav); }));
    const QImage before = paintedTop();
    raiseKeyboard();
    // The plate's bottom edge (245) and 10 points more above the keyboard's top (200).
    ASSERT_TRUE(waitUntil([&] { return scroll->contentOffset() == QPointF(0, 55); }));
    m_screen->moreClick();
    ViewController *list = m_nav->topViewController();
    ASSERT_NE(list, m_screen.data());
    ASSERT_TRUE(waitUntil([&] { return !m_nav->isTransitioning(); }));
    ASSERT_TRUE(waitUntil([&] { return !m_screen->plateKeyboard()->isVisible(); }));
    ASSERT_TRUE(m_nav->popViewControllerAnimated(true));
    ASSERT_TRUE(waitUntil([&] {
        return !m_nav->isTransitioning() && animationsEnded(m_screen->view()) &&
               animationsEnded(m_nav);
    }));
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(scroll->geometry(), QRect(QPoint(), m_screen->view()->size()));
    EXPECT_EQ(paintedTop(), before);

    // The same with the keyboard closed by its own hide key: the screen goes back too.
    raiseKeyboard();
    ASSERT_TRUE(waitUntil([&] { return scroll->contentOffset() == QPointF(0, 55); }));
    m_screen->plateKeyboard()->dismissKeyboard();
    ASSERT_TRUE(waitUntil([&] {
        return scroll->contentOffset() == QPointF(0, 0) && animationsEnded(scroll) &&
               !m_screen->plateKeyboard()->isVisible();
    }));
}

} // namespace
} // namespace kestrune::test
