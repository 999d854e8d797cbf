/*
 * Tests for the alert and action sheet widgets, each shown inside a test host window. An alert
 * numbers its cancel button 0 when it has one and its other buttons after it. A sheet numbers its
 * other buttons from 0 and puts cancel last. Each test checks that a tap, a key or a tap on the
 * dimmed area reports one index to the clicked handler and closes the popup, which is tracked
 * through AlertView::visibleAlerts or ActionSheet::visibleSheets. The layout tests save
 * screenshots and check that long text is shown whole or scrolls inside the box.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "platform/action_sheet.h"
#include "platform/alert_view.h"
#include "platform/scroll_view.h"
#include "widget_test_support.h"

namespace kestrune::test {
namespace {

// One row of the index table: the button titles to build the alert from, the title to tap, and the
// index the handler must then report.
struct AlertCase {
    const char *cancel; // null: no cancel button
    QStringList others;
    // Matched against buttonTitleAtIndex, so it must equal one of the titles given; if several
    // match, the loop keeps the last one.
    const char *tapped;
    int expectedIndex;
};

TEST(AlertView, ReportsTheIndexOfTheTappedButton) {
    // With a cancel button, cancel takes index 0 and the others follow, so tapping the single
    // other title reports 1. Without one, the others start at 0, and in the three-button case the
    // second other title reports 2.
    const AlertCase cases[] = {
        {"取消", {QStringLiteral("退出")}, "退出", 1},
        {"取消", {QStringLiteral("退出")}, "取消", 0},
        {nullptr, {QStringLiteral("OK")}, "OK", 0},
        {"继续", {QStringLiteral("重拍"), QStringLiteral("第三")}, "第三", 2},
        {nullptr, {QStringLiteral("a"), QStringLiteral("b")}, "b", 1},
    };
    test::HostWindow host;
    for (const AlertCase &c : cases) {
        auto *alert = new AlertView(QStringLiteral("提示"), QString(),
                                    c.cancel ? QString::fromUtf8(c.cancel) : QString(), c.others);
        QList<int> reported;
        alert->setClickedHandler([&reported](int index) { reported << index; });
        alert->show(&host.window);
        // Looks the button up by its title instead of assuming an order, so the index checked is
        // the one the alert itself gives that title.
        int tappedIndex = -1;
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            if (alert->buttonTitleAtIndex(i) == QString::fromUtf8(c.tapped))
                tappedIndex = i;
        }
        ASSERT_GE(tappedIndex, 0);
        // The alert removes itself after a tap, and the guard turns null once it is deleted, so
        // the test never holds a dangling pointer.
        QPointer<AlertView> guard(alert);
        QTest::mouseClick(alert->buttonAtIndex(tappedIndex), Qt::LeftButton);
        EXPECT_EQ(reported, QList<int>{c.expectedIndex}) << c.tapped;
        // Delivers the pending deleteLater, so the guard check below sees the deletion within this
        // round of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "the alert closes after a tap";
    }
}

// Two clicks on the same index: the first closes the alert, and the second must not reach the
// handler again.
TEST(AlertView, ReportsOnceEvenWhenTappedTwice) {
    test::HostWindow host;
    auto *alert = new AlertView(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("OK"), {});
    int calls = 0;
    alert->setClickedHandler([&calls](int) { ++calls; });
    alert->show(&host.window);
    alert->clickButtonAtIndex(0);
    alert->clickButtonAtIndex(0);
    EXPECT_EQ(calls, 1);
}

TEST(AlertView, SeveralAlertsStackNewestOnTop) {
    test::HostWindow host;
    auto *first = new AlertView(QStringLiteral("第一"), QString(), QStringLiteral("OK"), {});
    auto *second = new AlertView(QStringLiteral("第二"),
                                 QStringLiteral("一条很长的消息，说明第二个提示叠在第一个之上。"),
                                 QStringLiteral("取消"), {QStringLiteral("设置")});
    first->show(&host.window);
    second->show(&host.window);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 2);
    // The alerts are children of the host window, not top-level windows of their own, so the
    // widget under the centre still belongs to the host window.
    EXPECT_EQ(host.window.childAt(host.window.rect().center())->window(), &host.window);
    // The newest alert is the top child of the window.
    EXPECT_EQ(host.window.children().last(), second);
    EXPECT_TRUE(test::saveScreenshot(&host.window, QStringLiteral("alert_stacked.png")));
    second->clickButtonAtIndex(0);
    // Only the tapped alert leaves the list; the older one stays visible until it gets its own
    // tap.
    EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView *>{first});
    first->clickButtonAtIndex(0);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

// Whether the label shows every line of its text: as tall as its wrapped text, inside the
// box and not clipped by anything around it.
void expectShownWhole(QLabel *label, AlertView *alert, const char *what) {
    ASSERT_NE(label, nullptr) << what;
    // heightForWidth gives the height the wrapped text needs at the label's width; a shorter label
    // would cut off the last lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what;
    // The visible region equals the full rect only when no sibling or ancestor covers or clips
    // part of the label.
    EXPECT_EQ(label->visibleRegion().boundingRect(), label->rect()) << what;
    // Maps the label's origin into box coordinates, so a label nested in the scroll view is still
    // compared against the box edges.
    const QRect inBox(label->mapTo(alert->box(), QPoint(0, 0)), label->size());
    EXPECT_TRUE(alert->box()->rect().contains(inBox)) << what;
}

// Runs on a 320x480 and a 414x736 host window. The text is long enough to wrap but short enough to
// fit without scrolling on both.
TEST(AlertView, LongTitleAndMessageShowWholeOnTheSmallestAndLargestScreens) {
    const QString title = QStringLiteral("关于车辆采集任务调整和装备领取时间安排的重要通知");
    QString message;
    for (int i = 0; i < 100; ++i)
        message += QChar(u"请到东门派出所领取装备"[i % 11]);
    for (const QSize &screen : {QSize(320, 480), QSize(414, 736)}) {
        test::HostWindow host(screen.width(), screen.height());
        auto *alert = new AlertView(title, message, QStringLiteral("OK"), {});
        alert->show(&host.window);
        QLabel *titleLabel = alert->titleLabel();
        QLabel *messageLabel = alert->messageLabel();
        expectShownWhole(titleLabel, alert, "title");
        expectShownWhole(messageLabel, alert, "message");
        // A height greater than one line of the title font means the title wrapped onto at least
        // two lines.
        EXPECT_GT(titleLabel->height(), QFontMetrics(titleLabel->font()).height()) << "two lines";
        EXPECT_GT(messageLabel->height(), 5 * QFontMetrics(messageLabel->font()).height());
        EXPECT_LE(titleLabel->geometry().bottom(), messageLabel->geometry().top());
        // All of it fits: nothing to scroll, and the box stays on the screen.
        EXPECT_EQ(alert->textScrollView()->maximumContentOffset().y(), 0);
        EXPECT_TRUE(host.window.rect().contains(alert->box()->geometry()));
        // The button's geometry is relative to the box, so it is shifted by the box position
        // before it is compared with the box geometry in window coordinates.
        EXPECT_TRUE(alert->box()->geometry().contains(
            alert->buttonAtIndex(0)->geometry().translated(alert->box()->pos())));
        EXPECT_TRUE(test::saveScreenshot(
            &host.window,
            QStringLiteral("alert_long_%1x%2.png").arg(screen.width()).arg(screen.height())));
        // Closes the alert, so the next screen size starts with no visible alert.
        alert->clickButtonAtIndex(0);
    }
}

TEST(AlertView, TextTallerThanTheScreenScrollsInsideTheBox) {
    test::HostWindow host(320, 480);
    // 2000 characters make a message far taller than a 480-high window, which forces the text area
    // to scroll.
    auto *alert = new AlertView(QStringLiteral("通知"), QString(2000, QChar(u'长')),
                                QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->show(&host.window);
    const QRect box = alert->box()->geometry();
    // The box keeps at least 20 pixels clear of the top and bottom edges of the 480-high window.
    EXPECT_GE(box.top(), 20);
    EXPECT_LE(box.bottom(), 480 - 20);
    ScrollView *text = alert->textScrollView();
    ASSERT_GT(text->maximumContentOffset().y(), 0);
    // Even while scrolling, the label keeps its full wrapped height; the scroll view clips it
    // rather than the label shrinking.
    EXPECT_GE(alert->messageLabel()->height(),
              alert->messageLabel()->heightForWidth(alert->messageLabel()->width()));
    // Scrolled to the end, the message's last line is in view.
    text->setContentOffset(text->maximumContentOffset());
    const QPoint lastLine =
        alert->messageLabel()->mapTo(text, QPoint(0, alert->messageLabel()->height() - 1));
    EXPECT_TRUE(text->rect().contains(lastLine));
    // Closes the alert without a tap, so no index is reported.
    alert->dismiss();
}

struct KeyCase {
    const char *cancel; // null: no cancel button
    QStringList others;
    Qt::Key key;
    int expectedIndex; // -1: the key does nothing
};

TEST(AlertView, EnterPressesThePreferredButtonAndEscapeTheCancelButton) {
    // Return and Enter press the first non-cancel button: index 1 with a cancel button, 0 without.
    // Escape presses cancel, or the only button when there is just one. With two buttons and no
    // cancel, Escape has no button to press and the alert stays open.
    const KeyCase cases[] = {
        {"取消", {QStringLiteral("退出")}, Qt::Key_Return, 1},
        {"取消", {QStringLiteral("退出")}, Qt::Key_Enter, 1},
        {"取消", {QStringLiteral("退出")}, Qt::Key_Escape, 0},
        {"OK", {}, Qt::Key_Return, 0},
        {"OK", {}, Qt::Key_Escape, 0},
        {nullptr, {QStringLiteral("知道了")}, Qt::Key_Escape, 0},
        {nullptr, {QStringLiteral("a"), QStringLiteral("b")}, Qt::Key_Return, 0},
        {nullptr, {QStringLiteral("a"), QStringLiteral("b")}, Qt::Key_Escape, -1},
    };
    test::HostWindow host;
    // A line edit under the alert checks two things: that the alert takes the keys, and that the
    // field does not get the focus back when the alert closes.
    auto *field = new QLineEdit(QStringLiteral("13800138000"), &host.window);
    field->show();
    for (const KeyCase &c : cases) {
        // Each round gives the field the focus again, since the previous alert took it away.
        field->setFocus();
        auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("消息"),
                                    c.cancel ? QString::fromUtf8(c.cancel) : QString(), c.others);
        QList<int> reported;
        alert->setClickedHandler([&reported](int index) { reported << index; });
        alert->show(&host.window);
        // The keys reach the alert, not the field below it.
        ASSERT_EQ(QApplication::focusWidget(), alert);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        if (c.expectedIndex < 0) {
            EXPECT_TRUE(reported.isEmpty());
            EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView *>{alert});
            // Closes the alert that the ignored key left open, so the next case starts with none
            // visible.
            alert->dismiss();
        } else {
            EXPECT_EQ(reported, QList<int>{c.expectedIndex});
            EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        }
        // Closed, the alert hands the focus to no field (no cursor, no selected text).
        EXPECT_FALSE(field->hasFocus());
        EXPECT_FALSE(field->hasSelectedText());
        // Flushes the deleted alerts before the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ActionSheet, IndexesRunInOrderWithCancelLast) {
    struct SheetCase {
        QStringList others;
        int cancelIndex;
    };
    const SheetCase cases[] = {
        {{QStringLiteral("拍照"), QStringLiteral("从相册选择")}, 2},
        {{QStringLiteral("从相册选择")}, 1},
    };
    test::HostWindow host;
    for (const SheetCase &c : cases) {
        // Taps every index in turn, cancel included, on a fresh sheet each time, because a tap
        // closes the sheet.
        for (int tapped = 0; tapped <= c.cancelIndex; ++tapped) {
            auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"), c.others);
            // The cancel index equals the number of other buttons: 2 for two, 1 for one.
            EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
            EXPECT_EQ(sheet->buttonTitleAtIndex(c.cancelIndex), QStringLiteral("取消"));
            QList<int> reported;
            sheet->setClickedHandler([&reported](int index) { reported << index; });
            sheet->showInView(&host.window);
            QTest::mouseClick(sheet->buttonAtIndex(tapped), Qt::LeftButton);
            EXPECT_EQ(reported, QList<int>{tapped});
            EXPECT_EQ(sheet->buttonTitleAtIndex(tapped),
                      tapped == c.cancelIndex ? QStringLiteral("取消") : c.others[tapped]);
        }
    }
}

TEST(ActionSheet, TapOnTheDimmedAreaCancels) {
    test::HostWindow host;
    auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"),
                                  {QStringLiteral("拍照"), QStringLiteral("从相册选择")});
    QList<int> reported;
    sheet->setClickedHandler([&reported](int index) { reported << index; });
    sheet->showInView(&host.window);
    // Waits for the show animation, so the screenshot and the tap see the sheet in its final
    // place.
    ASSERT_TRUE(test::animationsEnd(&host.window)); // the sheet has risen
    EXPECT_TRUE(test::saveScreenshot(&host.window, QStringLiteral("action_sheet.png")));
    // The point (100, 100) lies above the risen sheet, in the dimmed area; the sheet reports its
    // cancel index, which is 2 here.
    test::tap(sheet, QPointF(100, 100));
    EXPECT_EQ(reported, QList<int>{2});
}

// The sheet holds the keys while it shows: Escape is its cancel button, even with a field
// focused beneath it, and the focus goes to no field when it closes.
TEST(ActionSheet, EscapePressesCancel) {
    test::HostWindow host;
    auto *field = new QLineEdit(QStringLiteral("13800138000"), &host.window);
    field->show();
    field->setFocus();
    auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"),
                                  {QStringLiteral("拍照"), QStringLiteral("从相册选择")});
    QList<int> reported;
    sheet->setClickedHandler([&reported](int index) { reported << index; });
    sheet->showInView(&host.window);
    ASSERT_EQ(QApplication::focusWidget(), sheet);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(reported, QList<int>{2});
    EXPECT_TRUE(ActionSheet::visibleSheets().isEmpty());
    EXPECT_FALSE(field->hasFocus());
}

} // namespace
} // namespace kestrune::test
