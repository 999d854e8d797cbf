// The gallery's demos behave like the screens they stand for.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/navigation_bar.h"
#include "platform/navigation_controller.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "platform/status_banner.h"
#include "platform/table_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"
#include "tools/widget-gallery/gallery.h"

namespace kestrune::test {
namespace {

struct GalleryFixture : ::testing::Test {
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
