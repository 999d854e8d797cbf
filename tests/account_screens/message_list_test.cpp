/*
 * Tests the message list screen over the archive MessageModel keeps of push payloads. Payloads are
 * saved first; then the list is opened in a navigation stack and its rows, cell frames, taps,
 * deletions and painted text are checked. SetUp removes the archive file and dismisses any alert,
 * so each test starts with no messages. It also fixes a 320 by 568 profile, which the cell frames
 * are checked against.
 */
#include "account/message_cell.h"
#include "account/message_list_view_controller.h"
#include "account/message_model.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/alert_view.h"
#include "platform/app_window.h"
#include "platform/image_view.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"

namespace kestrune::test {

namespace {

// Builds a payload shaped like a push notification: a top-level title and the text under
// aps.alert. The list shows these as a cell's title and detail.
QVariantMap payload(const QString &title, const QString &alert) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), alert}}}};
}

class MessageList : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(MessageModel::archivePath());
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->dismiss();
        DeviceProfile::setCurrent(DeviceProfile{320, 568, 2});
        m_window = new AppWindow;
        m_window->makeKeyAndVisible();
    }
    void TearDown() override { delete m_window; }

    // isPush chooses between opening from a push, which adds a close button, and opening from
    // inside the application, which adds none.
    MessageListViewController *open(bool isPush) {
        auto *list = new MessageListViewController;
        list->setIsPush(isPush);
        m_window->setRootViewController(new NavigationController(list));
        EXPECT_TRUE(test::waitUntil([list] { return list->view()->isVisible(); }));
        return list;
    }

    AppWindow *m_window = nullptr;
};

} // namespace

TEST_F(MessageList, ShowsTheArchiveOldestFirst) {
    MessageModel::savePushInfo(payload("第一条", "车辆已入库"));
    // Sixty copies of one ideograph make a detail far too long for the cell, to check that the
    // alert shows it whole.
    MessageModel::savePushInfo(payload("第二条", QString(60, QChar(u'长'))));
    MessageModel::savePushInfo(payload("第三条", "c"));
    MessageListViewController *list = open(false);
    EXPECT_EQ(list->title(), QStringLiteral("最新消息"));
    EXPECT_EQ(list->navigationItem()->leftBarButton(), nullptr);
    TableView *table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    // The row with the long text is still 80 points high, so row height does not grow with the
    // text.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 80);
    auto *cell = qobject_cast<MessageCell *>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->title()->text(), QStringLiteral("第一条"));
    EXPECT_EQ(cell->datail()->text(), QStringLiteral("车辆已入库"));
    EXPECT_EQ(cell->time()->text(), list->dataArray().at(0).createTime);
    // Frames on the 320-point screen: the time label ends at 305 and the detail at 310, 10 points
    // short of the edge.
    EXPECT_EQ(cell->image()->geometry(), QRect(15, 5, 60, 60));
    EXPECT_EQ(cell->time()->geometry(), QRect(185, 5, 120, 20));
    EXPECT_EQ(cell->title()->geometry(), QRect(80, 5, 110, 25));
    EXPECT_EQ(cell->datail()->geometry(), QRect(80, 30, 230, 40));
    EXPECT_EQ(cell->datail()->numberOfLines(), 2);
    m_window->snapshot().save(test::artifactPath(QStringLiteral("message_list.png")));

    // A tap shows the whole message in an alert.
    table->tapRowAtIndexPath({0, 1});
    // A single tap must show exactly one alert, carrying the stored title and the full alert text.
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView *alert = AlertView::visibleAlerts().at(0);
    EXPECT_EQ(alert->title(), QStringLiteral("第二条"));
    EXPECT_EQ(alert->message(), QString(60, QChar(u'长')));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("OK"));
    alert->clickButtonAtIndex(0);
}

TEST_F(MessageList, OpenedByAPushHasACloseButton) {
    MessageListViewController *list = open(true);
    auto *close = qobject_cast<QAbstractButton *>(list->navigationItem()->leftBarButton());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("关闭"));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(MessageList, DeletingKeepsWhatArrivedMeanwhile) {
    MessageModel::savePushInfo(payload("old", "a"));
    MessageListViewController *list = open(false);
    // Saved after the list has read the archive, so only one row shows. Deleting that row must
    // remove only the old entry and keep the new one in the file.
    MessageModel::savePushInfo(payload("new", "b")); // arrives while the list shows
    TableView *table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    table->showDeleteButtonForRowAtIndexPath({0, 0});
    table->confirmDelete();
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    const auto left = MessageModel::readAllPushInfo();
    ASSERT_TRUE(left.has_value());
    ASSERT_EQ(left->size(), 1);
    EXPECT_EQ(left->at(0).title, QStringLiteral("new"));
}

TEST_F(MessageList, DeletingTheOnlyMessageLeavesItEmptyNextTimeToo) {
    MessageModel::savePushInfo(payload("only", "a"));
    MessageListViewController *list = open(false);
    list->tableView()->showDeleteButtonForRowAtIndexPath({0, 0});
    list->tableView()->confirmDelete();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    // A second list reads the archive again, so its empty table shows the deletion was written to
    // the file.
    MessageListViewController *again = open(false);
    EXPECT_EQ(again->tableView()->numberOfRowsInSection(0), 0);
}

// The list ends with its last row: an empty footer adds no height, so two messages do
// not scroll at all.
TEST_F(MessageList, TwoRowsMakeTheWholeContentWithTheFooter) {
    MessageModel::savePushInfo(payload("第一条", "a"));
    MessageModel::savePushInfo(payload("第二条", "b"));
    MessageListViewController *list = open(false);
    TableView *table = list->tableView();
    ASSERT_NE(table->tableFooterView(), nullptr);
    // Two 80-point rows plus a zero-height footer give 160 points. That fits the 568-point screen,
    // so the largest offset stays 0.
    EXPECT_EQ(table->contentSize().height(), 2 * 80 + table->tableFooterView()->height());
    EXPECT_EQ(table->tableFooterView()->height(), 0);
    EXPECT_EQ(table->maximumContentOffset().y(), 0);
    m_window->snapshot().save(test::artifactPath(QStringLiteral("message_list_two_rows.png")));
}

// The preview shows at most two whole lines and ends the second with "…"; a tap shows the
// whole message in the alert, on the smallest and the largest screen.
TEST_F(MessageList, LongMessagePreviewEndsWithAnEllipsisAndTheAlertShowsItWhole) {
    QString text;
    // 100 characters cycling through an 11-character string: long enough to overflow two lines on
    // both widths.
    for (int i = 0; i < 100; ++i)
        text += QChar(u"请到东门派出所领取装备"[i % 11]);
    // Each profile gets a new window and a cleared archive, so the cell and alert are laid out for
    // that width alone.
    for (const DeviceProfile &profile : {DeviceProfile{320, 480, 2}, DeviceProfile{414, 736, 3}}) {
        delete m_window;
        DeviceProfile::setCurrent(profile);
        m_window = new AppWindow;
        m_window->makeKeyAndVisible();
        QFile::remove(MessageModel::archivePath());
        MessageModel::savePushInfo(payload("通知", text));
        MessageListViewController *list = open(false);
        auto *cell = qobject_cast<MessageCell *>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(cell, nullptr);
        Label *detail = cell->datail();
        const auto lines = detail->shownLines();
        ASSERT_EQ(lines.size(), 2);
        // 0x2026 is the horizontal ellipsis; only the last shown line must end with it.
        EXPECT_TRUE(lines.last().text.endsWith(QChar(0x2026))) << lines.last().text.toStdString();
        for (const auto &line : lines)
            EXPECT_TRUE(QRectF(detail->rect()).contains(line.rect));
        // Painted: ink in both line bands and none on the label's top or bottom edge.
        const QImage painted = detail->grab().toImage();
        // Scans pixel rows for any pixel darker than gray 235, taken as glyph ink on the light
        // background.
        auto inkInRows = [&](int from, int to) {
            for (int y = from; y < to; ++y)
                for (int x = 0; x < painted.width(); ++x)
                    if (qGray(painted.pixel(x, y)) < 235)
                        return true;
            return false;
        };
        // Line rects are in points, while the grabbed image is in device pixels. Rows are scaled
        // by the ratio: a line from 0 to 20 at scale 3 spans rows 0 to 60.
        const qreal dpr = painted.devicePixelRatio();
        const int h = painted.height();
        EXPECT_TRUE(inkInRows(int(lines[0].rect.top() * dpr), int(lines[0].rect.bottom() * dpr)));
        EXPECT_TRUE(inkInRows(int(lines[1].rect.top() * dpr), int(lines[1].rect.bottom() * dpr)));
        // Ink in the last or first pixel row would mean glyphs run past the label's edges.
        EXPECT_FALSE(inkInRows(h - 1, h)) << "glyphs cut at the bottom";
        EXPECT_FALSE(inkInRows(0, 1)) << "glyphs cut at the top";

        list->tableView()->tapRowAtIndexPath({0, 0});
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
        AlertView *alert = AlertView::visibleAlerts().at(0);
        QLabel *message = alert->messageLabel();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), text);
        // The message label is at least as tall as its text needs at its width, and its whole rect
        // is visible, so no part of the text is clipped.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_EQ(message->visibleRegion().boundingRect(), message->rect());
        m_window->snapshot().save(test::artifactPath(
            QStringLiteral("message_alert_%1x%2.png").arg(profile.width).arg(profile.height)));
        alert->clickButtonAtIndex(0);
    }
}

} // namespace kestrune::test
