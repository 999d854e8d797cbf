// The gallery's demos behave like the screens they stand for.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/hud.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/navigation_bar.h"
#include "platform/navigation_controller.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "platform/scroll_view.h"
#include "platform/status_banner.h"
#include "platform/table_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"
#include "tools/widget-gallery/gallery.h"

namespace kestrune::test {
namespace {

struct GalleryFixture : ::testing::Test {
    // The demos size their controls by the current phone, as under "--device 320x480".
    GalleryFixture() { DeviceProfile::setCurrent(DeviceProfile{320, 480, 2}); }
    ~GalleryFixture() override { DeviceProfile::setCurrent(DeviceProfile::defaultProfile()); }

    AppWindow window{DeviceProfile{320, 480, 2}};
    NavigationController *gallery =
        static_cast<NavigationController *>(gallery::makeGalleryViewController());

    void SetUp() override {
        window.setRootViewController(gallery);
        window.makeKeyAndVisible();
        StatusBanner::instance().reset();
    }
    void TearDown() override { StatusBanner::instance().reset(); }

    void open(int row) {
        auto *table = gallery->topViewController()->view()->findChild<TableView *>();
        ASSERT_NE(table, nullptr);
        table->tapRowAtIndexPath({0, row});
    }
};

// The paging demo lies under the bar, its dots and its enter button inside the screen.
TEST_F(GalleryFixture, PagingDemoLiesUnderTheBarWithItsDotsAndButtonOnScreen) {
    open(5);
    ASSERT_TRUE(test::waitUntil(
        [&] { return gallery->viewControllers().size() == 2 && !gallery->isTransitioning(); }));
    QWidget *page = gallery->topViewController()->view();
    EXPECT_EQ(page->geometry(), QRect(0, NavigationBar::kTotalHeight, 320, 480 - 64));
    auto *pager = page->findChild<PagingScrollView *>();
    auto *dots = page->findChild<PageControl *>();
    ASSERT_NE(pager, nullptr);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(pager->geometry(), page->rect());
    EXPECT_TRUE(page->rect().contains(dots->geometry()));
    EXPECT_EQ(dots->visibleRegion().boundingRect(), dots->rect());
    auto *enter = pager->contentView()->findChild<Button *>();
    ASSERT_NE(enter, nullptr);
    pager->setContentOffset(QPointF(2 * 320, 0));
    EXPECT_EQ(enter->visibleRegion().boundingRect(), enter->rect()) << "the button is cut";
    window.snapshot().save(test::artifactPath(QStringLiteral("gallery_paging_320x480.png")));
}

// At 320x480 the controls scroll, so the title/value row's last line can be brought above
// the keyboard bar; the bar shows at the bottom of the laid-out view and rides on a rising
// keyboard.
TEST_F(GalleryFixture, ControlsDemoScrollsToItsLastLineAndShowsTheKeyboardBar) {
    open(6);
    ASSERT_TRUE(test::waitUntil(
        [&] { return gallery->viewControllers().size() == 2 && !gallery->isTransitioning(); }));
    QWidget *page = gallery->topViewController()->view();
    ASSERT_EQ(page->geometry(), QRect(0, NavigationBar::kTotalHeight, 320, 480 - 64));
    Label *bar = nullptr;
    QLabel *lastLine = nullptr;
    for (Label *label : page->findChildren<Label *>())
        if (label->text().startsWith(QStringLiteral("键盘通知")))
            bar = label;
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("最后一行不会被截掉")))
            lastLine = label;
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(lastLine, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, page->height() - 30, 320, 30));
    EXPECT_EQ(bar->visibleRegion().boundingRect(), bar->rect()) << "the bar is hidden";

    auto *scroll = page->findChild<ScrollView *>();
    ASSERT_NE(scroll, nullptr);
    scroll->setContentOffset(scroll->maximumContentOffset());
    QCoreApplication::processEvents();
    const QRect lineOnPage(lastLine->mapTo(page, QPoint(0, 0)), lastLine->size());
    EXPECT_LE(lineOnPage.bottom(), bar->geometry().top()) << "the last line is cut";
    EXPECT_EQ(lastLine->visibleRegion().boundingRect(), lastLine->rect());
    window.snapshot().save(test::artifactPath(QStringLiteral("gallery_controls_320x480.png")));

    // A keyboard rising to 264 (window coordinates) carries the bar on its top edge.
    KeyboardFrameChange up;
    up.beginFrame = QRectF(0, 480, 320, 216);
    up.endFrame = QRectF(0, 264, 320, 216);
    KeyboardNotifications::instance()->postKeyboardWillChangeFrame(up);
    EXPECT_EQ(bar->mapTo(&window, QPoint(0, bar->height())).y(), 264);
    KeyboardFrameChange down;
    down.beginFrame = up.endFrame;
    down.endFrame = QRectF(0, 480, 320, 216);
    KeyboardNotifications::instance()->postKeyboardWillChangeFrame(down);
    EXPECT_EQ(bar->geometry(), QRect(0, page->height() - 30, 320, 30));
}

// A tap on "两个提示框叠放" while a tip still shows opens its two alerts.
TEST_F(GalleryFixture, ATapWhileATipShowsIsNotLost) {
    open(9); // "文字提示 HUD"
    auto *table = gallery->topViewController()->view()->findChild<TableView *>();
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(Hud::hudsIn(&window).isEmpty());
    const QRectF row = table->rectForRowAtIndexPath({0, 1});
    const QPoint at = table->mapTo(&window, (row.center() - table->contentOffset()).toPoint());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 2);
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
}

// After "上传成功" the banner's spinner is off: the upload is over.
TEST_F(GalleryFixture, BannerDemoEndsWithoutItsSpinner) {
    open(11);
    ASSERT_TRUE(test::waitUntil([] { return StatusBanner::instance().state().activityIndicator; }));
    ASSERT_TRUE(test::waitUntil(
        [] { return StatusBanner::instance().state().text == QStringLiteral("上传成功"); }));
    EXPECT_FALSE(StatusBanner::instance().state().activityIndicator);
}

} // namespace
} // namespace kestrune::test
