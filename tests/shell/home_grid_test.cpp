#include "shell/home_view_controller.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "account/message_list_view_controller.h"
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

using namespace kestrune;

namespace {

class HomeGrid : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = &test::appServer();
        ASSERT_TRUE(server_->isRunning());
        server_->reset();
        DeviceProfile::setCurrent(DeviceProfile{320, 568, 2});
        window_ = new AppWindow;
        window_->makeKeyAndVisible();
        window_->setRootViewController(shell::instantiateRootScene());
        nav_ = qobject_cast<NavigationController *>(window_->rootViewController());
        home_ = qobject_cast<shell::ViewController *>(nav_->viewControllers().value(0));
    }
    void TearDown() override {
        delete window_;
        DeviceProfile::setCurrent(DeviceProfile::defaultProfile());
    }
    void settle() { QTest::qWait(NavigationController::kTransitionMs + 100); }

    test::DevServer *server_ = nullptr;
    AppWindow *window_ = nullptr;
    NavigationController *nav_ = nullptr;
    shell::ViewController *home_ = nullptr;
};

} // namespace

TEST_F(HomeGrid, LaysOutBannerRowAndTilesOn320PointsWide) {
    ASSERT_NE(home_, nullptr);
    EXPECT_EQ(home_->title(), QStringLiteral("Kestrune"));
    EXPECT_EQ(home_->bannerView()->geometry(), QRect(0, 0, 320, 170));
    const QList<Button *> row = home_->rowButtons();
    ASSERT_EQ(row.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row[i]->geometry(), QRect(80 * i, 170, 80, 30));
        EXPECT_EQ(row[i]->property("tag").toInt(), 99 + i);
        row[i]->click(); // does nothing
    }
    EXPECT_EQ(nav_->viewControllers().size(), 1);
    const QList<Button *> tiles = home_->tiles();
    ASSERT_EQ(tiles.size(), 4);
    const QList<QPoint> origins = {{71, 200}, {195, 200}, {71, 304}, {195, 304}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tiles[i]->geometry(), QRect(origins[i], QSize(54, 54)));
        EXPECT_EQ(tiles[i]->property("tag").toInt(), 999 + i);
    }
    EXPECT_EQ(home_->scrollView()->contentSize(), QSizeF(320, 391));
    QStringList labels;
    for (QLabel *label : home_->scrollView()->contentView()->findChildren<QLabel *>(
             QString(), Qt::FindDirectChildrenOnly))
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"车辆采集", "车辆缓存", "消息中心", "个人中心"}));
}

TEST_F(HomeGrid, ShowsTheServersAdvertsAndOpensTheirPages) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home_->bannerView()->pageViews().size() == 3; }, 10000));
    EXPECT_EQ(server_->lastReceived(QStringLiteral("Advertising/getAdvertisingApp.do"))
                  .value(QStringLiteral("fields"))
                  .toObject()
                  .contains(QStringLiteral("user_id")),
              true);
    // Wait for the images, then keep a picture for review.
    QTest::qWait(800);
    window_->snapshot().save(test::artifactPath(QStringLiteral("home_grid_320x568.png")));

    home_->bannerView()->scorllView()->animationTimer()->fire();
    emit home_->bannerView()->scorllView()->scrollView()->tapped(QPointF(330, 10));
    settle();
    auto *web = qobject_cast<WebViewController *>(nav_->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->urlStr().endsWith(QStringLiteral("/pages/advert2.html")));
}

TEST_F(HomeGrid, AdvertItemsWithoutImageOrNotDictionariesAreLeftOut) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home_->bannerView()->pageViews().size() == 3; }, 10000));
    const QVariantList data = {
        QVariantMap{{"SMALLIMGURL", "advert1.png"}, {"URL", "http://127.0.0.1:1/one"}},
        QVariantMap{{"URL", "http://127.0.0.1:1/two"}},
        QVariantMap{{"SMALLIMGURL", "advert3.png"}, {"URL", "http://127.0.0.1:1/three"}},
    };
    home_->showAdverts(data);
    QTest::qWait(20);
    ASSERT_EQ(home_->bannerView()->pageViews().size(), 2);
    home_->bannerView()->scorllView()->animationTimer()->fire(); // second page
    emit home_->bannerView()->scorllView()->scrollView()->tapped(QPointF(330, 10));
    settle();
    auto *web = qobject_cast<WebViewController *>(nav_->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->urlStr(), QStringLiteral("http://127.0.0.1:1/three"));
    nav_->popViewControllerAnimated(false);

    // Data that is not a list, or an empty list, leaves the banner as it is.
    for (const QVariant &other :
         {QVariant(QVariantMap{{"a", 1}}), QVariant(), QVariant(QVariantList{})}) {
        home_->showAdverts(other);
        QTest::qWait(20);
        EXPECT_EQ(home_->bannerView()->pageViews().size(), 2);
    }
}

TEST_F(HomeGrid, TilesOpenTheirScreensAndTheCacheListIsKept) {
    home_->tiles()[1]->click();
    settle();
    ViewController *cache = nav_->topViewController();
    EXPECT_EQ(cache->title(), QStringLiteral("车辆缓存"));
    EXPECT_EQ(nav_->hangViewController(), cache);
    nav_->popViewControllerAnimated(false);
    settle();
    home_->tiles()[1]->click();
    settle();
    EXPECT_EQ(nav_->topViewController(), cache);
    nav_->popViewControllerAnimated(false);
    settle();

    home_->tiles()[2]->click();
    settle();
    auto *messages = qobject_cast<MessageListViewController *>(nav_->topViewController());
    ASSERT_NE(messages, nullptr);
    EXPECT_FALSE(messages->isPush());
    nav_->popViewControllerAnimated(false);
    settle();

    const QStringList titles = {"车辆采集", QString(), QString(), "个人中心"};
    for (int i : {0, 3}) {
        home_->tiles()[i]->click();
        settle();
        EXPECT_EQ(nav_->topViewController()->title(), titles[i]);
        nav_->popViewControllerAnimated(false);
        settle();
    }
}
