/*
 * Walks all twelve gallery rows: each is tapped, animations are awaited and a snapshot is saved
 * under the name of the same index in shots. After each snapshot the test answers open alerts with
 * button 0, cancels open sheets, pops back to the root without animation and, for the popup entry,
 * closes the list from its backdrop. Row 3 opens a delete button first so the picture shows it,
 * and row 4 checks the popup's frame and parent.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "platform/action_sheet.h"
#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/hud.h"
#include "platform/navigation_controller.h"
#include "platform/status_banner.h"
#include "platform/table_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"
#include "tools/widget-gallery/gallery.h"
#include "ui/popup_list_view.h"
#include "ui/view_size.h"

namespace kestrune::test {
namespace {

// Opens every entry of the gallery and leaves a picture of each for a reviewer.
TEST(Gallery, EveryEntryOpens) {
    AppWindow window;
    auto *gallery =
        static_cast<NavigationController *>(kestrune::gallery::makeGalleryViewController());
    window.setRootViewController(gallery);
    window.makeKeyAndVisible();
    ASSERT_TRUE(test::animationsEnd(&window));
    ViewController *root = gallery->topViewController();
    auto *table = root->view()->findChild<TableView *>();
    ASSERT_NE(table, nullptr);
    // Twelve rows, one per name in shots.
    ASSERT_EQ(table->numberOfRowsInSection(0), 12);
    const QStringList shots{"gallery_alert",    "gallery_alerts_stacked", "gallery_sheet",
                            "gallery_table",    "gallery_popup",          "gallery_paging",
                            "gallery_controls", "gallery_assets",         "gallery_photo",
                            "gallery_hud_tip",  "gallery_hud_spinner",    "gallery_banner"};
    for (int row = 0; row < 12; ++row) {
        table->tapRowAtIndexPath({0, row});
        ASSERT_TRUE(test::animationsEnd(&window)) << row;
        if (row == 4) {
            auto *popup = window.findChild<WQPopupListView *>();
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([popup] { return !popup->isAnimating(); }, 10000));
            // The same centred frame that the 375x667 case of the popup list test expects.
            EXPECT_EQ(frame(popup->tableView()), QRectF(62.5, 183.5, 250, 300));
            EXPECT_EQ(popup->tableView()->parentWidget(), &window);
        }
        if (row == 3) {
            auto *list = gallery->topViewController()->view()->findChild<TableView *>();
            ASSERT_NE(list, nullptr);
            // Done before the snapshot so the picture shows the delete button on the second row.
            list->showDeleteButtonForRowAtIndexPath({0, 1});
        }
        EXPECT_TRUE(window.snapshot().save(test::artifactPath(shots[row] + QStringLiteral(".png"))))
            << row;
        // Back to the list for the next entry.
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0);
        for (ActionSheet *sheet : ActionSheet::visibleSheets())
            sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
        if (gallery->topViewController() != root) {
            gallery->popViewControllerAnimated(false);
            // Posted events are let through before the next row is tapped.
            ASSERT_TRUE(test::postedEventsDelivered());
        }
        if (row == 4) {
            // The popup list closes from its backdrop.
            QWidget *backdrop = window.findChild<WQPopupListView *>();
            // findChild may return null once the list has gone.
            if (backdrop)
                QTest::mouseClick(backdrop, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            ASSERT_TRUE(test::animationsEnd(&window));
        }
    }
    // The banner is shared by all tests, so its state is cleared before the next one.
    StatusBanner::instance().reset();
    EXPECT_EQ(gallery->topViewController(), root);
}

} // namespace
} // namespace kestrune::test
