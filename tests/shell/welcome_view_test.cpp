/*
 * Checks the welcome guide's layout on a phone-sized window and its page indicator as the pager
 * scrolls. It then checks that tapping enter runs the completion once, fades and scales the guide
 * away, and deletes it. A screenshot of each state is saved as a test artifact.
 */
#include "shell/welcome_view.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/button.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait_until.h"

using namespace kestrune;

TEST(WelcomeView, ThreePagesIndicatorAndEnterButtonOnTheLast) {
    QWidget window;
    window.resize(375, 667);
    auto *guide = new WelcomeView(QRect(0, 0, 375, 667), &window);
    EXPECT_EQ(guide->welImages(), (QStringList{"guide_01", "guide_02", "guide_03"}));
    // The content is three pages of the view width: 3 * 375 = 1125.
    EXPECT_EQ(guide->scrollView()->contentSize().width(), 3 * 375);
    // The indicator band is 20 high and sits 40 above the bottom: 667 - 40 = 627.
    EXPECT_EQ(guide->pageControl()->geometry(), QRect(0, 627, 375, 20));
    EXPECT_EQ(guide->pageControl()->numberOfPages(), 3);
    // On the third page the 236-wide button leaves 69 on its left and 70 on its right: 69 + 236 +
    // 70 = 375.
    EXPECT_EQ(guide->enterButton()->geometry(), QRect(2 * 375 + 69, 595, 236, 36));
    EXPECT_EQ(guide->enterButton()->parentWidget(), guide->scrollView()->contentView());

    window.show();
    window.grab().save(test::artifactPath(QStringLiteral("guide_page1.png")));
    // Past the middle of a page the indicator moves on.
    guide->scrollView()->setContentOffset(QPointF(375 * 0.6, 0));
    EXPECT_EQ(guide->pageControl()->currentPage(), 1);
    // 750 is exactly two page widths, so the indicator shows the last page, index 2.
    guide->scrollView()->setContentOffset(QPointF(750, 0));
    EXPECT_EQ(guide->pageControl()->currentPage(), 2);
    window.grab().save(test::artifactPath(QStringLiteral("guide_page3.png")));
}

TEST(WelcomeView, EnterActsOnceThenTheGuideGoes) {
    QWidget window;
    window.resize(320, 568);
    int completed = 0;
    // QPointer becomes null once the guide deletes itself, which the final wait relies on.
    QPointer<WelcomeView> guide = new WelcomeView(
        QRect(0, 0, 320, 568), [&] { ++completed; }, &window);
    window.show();
    // 640 is two widths of 320, the last page, where the enter button lives.
    guide->scrollView()->setContentOffset(QPointF(640, 0));
    guide->enterButton()->click();
    ASSERT_TRUE(guide->isLeaving());
    // The fade runs on the event loop, so waiting until the opacity drops below 0.9 puts the
    // second tap in the middle of the fade; the null check covers a guide already gone.
    ASSERT_TRUE(test::waitUntil([&guide] { return guide && guide->leaveOpacity() < 0.9; }));
    guide->toReg(); // a second tap during the fade is ignored
    EXPECT_GT(guide->leaveScale(), 1.0);
    EXPECT_LT(guide->leaveOpacity(), 1.0);
    window.grab().save(test::artifactPath(QStringLiteral("guide_leaving.png")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide.isNull(); }, 3000));
    // A count of exactly one shows the repeated tap did not run the completion again.
    EXPECT_EQ(completed, 1);
}
