#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>

#include "platform/action_sheet.h"
#include "platform/alert_view.h"
#include "widget_test_support.h"

namespace kestrune {
namespace {

struct AlertCase {
    const char *cancel; // null: no cancel button
    QStringList others;
    const char *tapped;
    int expectedIndex;
};

TEST(AlertView, ReportsTheIndexOfTheTappedButton) {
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
        int tappedIndex = -1;
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            if (alert->buttonTitleAtIndex(i) == QString::fromUtf8(c.tapped))
                tappedIndex = i;
        }
        ASSERT_GE(tappedIndex, 0);
        QPointer<AlertView> guard(alert);
        QTest::mouseClick(alert->buttonAtIndex(tappedIndex), Qt::LeftButton);
        EXPECT_EQ(reported, QList<int>{c.expectedIndex}) << c.tapped;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "the alert closes after a tap";
    }
}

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
    EXPECT_EQ(host.window.childAt(host.window.rect().center())->window(), &host.window);
    // The newest alert is the top child of the window.
    EXPECT_EQ(host.window.children().last(), second);
    EXPECT_TRUE(test::saveScreenshot(&host.window, QStringLiteral("alert_stacked.png")));
    second->clickButtonAtIndex(0);
    EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView *>{first});
    first->clickButtonAtIndex(0);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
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
        for (int tapped = 0; tapped <= c.cancelIndex; ++tapped) {
            auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"), c.others);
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
    ASSERT_TRUE(test::animationsEnd(&host.window)); // the sheet has risen
    EXPECT_TRUE(test::saveScreenshot(&host.window, QStringLiteral("action_sheet.png")));
    test::tap(sheet, QPointF(100, 100));
    EXPECT_EQ(reported, QList<int>{2});
}

} // namespace
} // namespace kestrune
