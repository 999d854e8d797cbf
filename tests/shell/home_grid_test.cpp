/*
 * Drives the home screen end to end inside a real window. Each test gets a fresh window whose root
 * is a navigation controller with the home scene as its first screen. The tests talk to the shared
 * test server for adverts and check the layout, the banner and which screen each button pushes.
 * Tests that push a screen call settle before reading the stack, and pop without animation so the
 * next step starts from home again.
 */
#include "shell/home_view_controller.h"

#include <algorithm>

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "account/message_list_view_controller.h"
#include "account/seting_view_controller.h"
#include "platform/app_window.h"
#include "platform/button.h"
#include "platform/image_view.h"
#include "platform/navigation_controller.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "shell/cycle_scroll_view.h"
#include "shell/ns_timer_addition.h"
#include "shell/web_view_controller.h"
#include "tests/support/app_test_support.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {

namespace {

// Each test builds its own window on a 320 by 568 point, scale 2 profile. TearDown deletes the
// window and puts the default profile back, so later tests inherit neither.
class HomeGrid : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = &test::appServer();
        ASSERT_TRUE(m_server->isRunning());
        // The reset comes before the root scene is made, so it cannot run after anything the new
        // home screen sends.
        m_server->reset();
        DeviceProfile::setCurrent(DeviceProfile{320, 568, 2});
        m_window = new AppWindow;
        m_window->makeKeyAndVisible();
        m_window->setRootViewController(shell::instantiateRootScene());
        m_nav = qobject_cast<NavigationController *>(m_window->rootViewController());
        m_home = qobject_cast<shell::ViewController *>(m_nav->viewControllers().value(0));
    }
    void TearDown() override {
        delete m_window;
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }
    // Waits for any push or pop to finish and for the window's animations to end; reading
    // topViewController earlier could catch the stack mid-transition.
    void settle() {
        ASSERT_TRUE(test::waitUntil([this] { return !m_nav->isTransitioning(); }));
        ASSERT_TRUE(test::animationsEnd(m_window));
    }

    test::DevServer *m_server = nullptr;
    AppWindow *m_window = nullptr;
    NavigationController *m_nav = nullptr;
    shell::ViewController *m_home = nullptr;
};

} // namespace

TEST_F(HomeGrid, LaysOutBannerRowAndTilesOn320PointsWide) {
    ASSERT_NE(m_home, nullptr);
    EXPECT_EQ(m_home->title(), QStringLiteral("Kestrune"));
    EXPECT_EQ(m_home->bannerView()->geometry(), QRect(0, 0, 320, 170));
    const QList<Button *> row = m_home->rowButtons();
    ASSERT_EQ(row.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Four equal buttons split the 320-point width: button i starts at 80 times i, directly
        // under the 170-point banner.
        EXPECT_EQ(row[i]->geometry(), QRect(80 * i, 170, 80, 30));
        EXPECT_EQ(row[i]->property("tag").toInt(), 99 + i);
        row[i]->click(); // does nothing
    }
    // No row button pushes a screen, so the stack still holds only home after all four clicks.
    EXPECT_EQ(m_nav->viewControllers().size(), 1);
    const QList<Button *> tiles = m_home->tiles();
    ASSERT_EQ(tiles.size(), 4);
    // The two 54-point tiles leave 320 - 2 * 54 = 212 points, split into three gaps of about
    // 70.67. Rounded, the columns start at 71 and at 2 * 70.67 + 54 = 195.33, giving 195.
    const QList<QPoint> origins = {{71, 200}, {195, 200}, {71, 304}, {195, 304}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tiles[i]->geometry(), QRect(origins[i], QSize(54, 54)));
        EXPECT_EQ(tiles[i]->property("tag").toInt(), 999 + i);
    }
    EXPECT_EQ(m_home->scrollView()->contentSize(), QSizeF(320, 391));
    QStringList labels;
    // Only the content view's direct children are read, in child order, so the labels must come
    // out in tile order.
    for (QLabel *label : m_home->scrollView()->contentView()->findChildren<QLabel *>(
             QString(), Qt::FindDirectChildrenOnly))
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"车辆采集", "车辆缓存", "消息中心", "个人中心"}));
}

TEST_F(HomeGrid, ShowsTheServersAdvertsAndOpensTheirPages) {
    // Adverts arrive from the server asynchronously; up to ten seconds are allowed for the three
    // pages to appear.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_home->bannerView()->pageViews().size() == 3; }, 10000));
    // The advert request must carry a user_id inside its fields object.
    EXPECT_EQ(m_server->lastReceived(QStringLiteral("Advertising/getAdvertisingApp.do"))
                  .value(QStringLiteral("fields"))
                  .toObject()
                  .contains(QStringLiteral("user_id")),
              true);
    // Wait for the images, then keep a picture for review.
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<ImageView *> pages = m_home->bannerView()->pageViews();
        return std::all_of(pages.begin(), pages.end(),
                           [](const ImageView *page) { return !page->image().isNull(); });
    }));
    m_window->snapshot().save(test::artifactPath(QStringLiteral("home_grid_320x568.png")));

    // Firing the autoscroll timer by hand moves the banner one page on without waiting for its
    // interval. The tap at x 330 falls 10 points into the second 320-wide slot of the scroll
    // content, and the second advert's page is expected to open.
    m_home->bannerView()->scorllView()->animationTimer()->fire();
    emit m_home->bannerView()->scorllView()->scrollView()->tapped(QPointF(330, 10));
    settle();
    auto *web = qobject_cast<WebViewController *>(m_nav->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->urlStr().endsWith(QStringLiteral("/pages/advert2.html")));
}

TEST_F(HomeGrid, AdvertItemsWithoutImageOrNotDictionariesAreLeftOut) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_home->bannerView()->pageViews().size() == 3; }, 10000));
    // The second item has no image, so it gets no page. The banner then shows items one and three,
    // and its second page must open the third item's URL.
    const QVariantList data = {
        QVariantMap{{"SMALLIMGURL", "advert1.png"}, {"URL", "http://127.0.0.1:1/one"}},
        QVariantMap{{"URL", "http://127.0.0.1:1/two"}},
        QVariantMap{{"SMALLIMGURL", "advert3.png"}, {"URL", "http://127.0.0.1:1/three"}},
    };
    m_home->showAdverts(data);
    ASSERT_TRUE(test::waitUntil([&] { return m_home->bannerView()->pageViews().size() == 2; }));
    ASSERT_EQ(m_home->bannerView()->pageViews().size(), 2);
    m_home->bannerView()->scorllView()->animationTimer()->fire(); // second page
    emit m_home->bannerView()->scorllView()->scrollView()->tapped(QPointF(330, 10));
    settle();
    auto *web = qobject_cast<WebViewController *>(m_nav->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->urlStr(), QStringLiteral("http://127.0.0.1:1/three"));
    m_nav->popViewControllerAnimated(false);

    // Data that is not a list, or an empty list, leaves the banner as it is.
    for (const QVariant &other :
         {QVariant(QVariantMap{{"a", 1}}), QVariant(), QVariant(QVariantList{})}) {
        m_home->showAdverts(other);
        // Lets any queued work from showAdverts run first, so an unchanged count cannot just mean
        // a delivery not yet made.
        ASSERT_TRUE(test::postedEventsDelivered());
        EXPECT_EQ(m_home->bannerView()->pageViews().size(), 2);
    }
}

TEST_F(HomeGrid, TilesOpenTheirScreensAndTheCacheListIsKept) {
    // Tile 1 opens the cache list, which the navigation controller also keeps as its hung view
    // controller.
    m_home->tiles()[1]->click();
    settle();
    ViewController *cache = m_nav->topViewController();
    EXPECT_EQ(cache->title(), QStringLiteral("车辆采集缓存"));
    EXPECT_EQ(m_nav->hangViewController(), cache);
    m_nav->popViewControllerAnimated(false);
    settle();
    // Left with no cached record, the list is let go; the next visit shows a list again.
    m_home->tiles()[1]->click();
    settle();
    EXPECT_EQ(m_nav->topViewController()->title(), QStringLiteral("车辆采集缓存"));
    m_nav->popViewControllerAnimated(false);
    settle();

    m_home->tiles()[2]->click();
    settle();
    auto *messages = qobject_cast<MessageListViewController *>(m_nav->topViewController());
    ASSERT_NE(messages, nullptr);
    EXPECT_FALSE(messages->isPush());
    m_nav->popViewControllerAnimated(false);
    settle();

    // Only entries 0 and 3 are read; the screens behind tiles 1 and 2 were checked above.
    const QStringList titles = {"静态车辆采集", QString(), QString(), "个人中心"};
    for (int i : {0, 3}) {
        m_home->tiles()[i]->click();
        settle();
        EXPECT_EQ(m_nav->topViewController()->title(), titles[i]);
        if (i == 3) {
            // Tile 3's screen must also be a SetingViewController, not just carry the right title.
            EXPECT_TRUE(qobject_cast<SetingViewController *>(m_nav->topViewController()));
        }
        m_nav->popViewControllerAnimated(false);
        settle();
    }
}

} // namespace kestrune::test
