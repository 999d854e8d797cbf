/*
 * Tests the shell's pure logic without any window: the first-run guide decision, turning advert
 * data into banner pages and their targets, the wrapping page arithmetic of the cycling banner,
 * the pausable repeating timer and the home grid's computed rectangles. CyclePager is driven only
 * through page counts and scroll offsets measured against a given page width.
 */
#include "shell/advert_list.h"
#include "shell/cycle_pager.h"
#include "shell/first_run_guide.h"
#include "shell/home_grid_layout.h"
#include "shell/ns_timer_addition.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrune;

TEST(FirstRunGuide, ShowsWhenTheStoredVersionDiffers) {
    struct Case {
        QVariant stored;
        QString running;
        bool shows;
    };
    const QList<Case> cases = {
        {QVariant(), QStringLiteral("5.1.3"), true},
        {QStringLiteral("5.1.3"), QStringLiteral("5.1.3"), false},
        {QStringLiteral("5.1.2"), QStringLiteral("5.1.3"), true},
        {QStringLiteral(""), QStringLiteral("5.1.3"), true},
    };
    // Each case removes the version key and optionally rewrites it. The decision is true whenever
    // the stored value differs from the running version, a missing or empty value included. The
    // running version is then stored, so a second call returns false.
    for (const Case &c : cases) {
        QSettings settings;
        settings.remove(QStringLiteral("version"));
        if (c.stored.isValid())
            settings.setValue(QStringLiteral("version"), c.stored);
        EXPECT_EQ(takeFirstRunGuideDecision(settings, c.running), c.shows);
        EXPECT_EQ(settings.value(QStringLiteral("version")).toString(), c.running);
        // The next start shows no guide.
        EXPECT_FALSE(takeFirstRunGuideDecision(settings, c.running));
    }
    EXPECT_EQ(runningAppVersion(), QStringLiteral("5.1.3"));
}

TEST(AdvertList, PagesAndItemsStayInStep) {
    const QString base = QStringLiteral("http://h/imgs/");
    const QVariantList data = {
        QVariantMap{{"SMALLIMGURL", "a.png"}, {"URL", "http://one"}},
        QVariantMap{{"URL", "http://two"}},
        QStringLiteral("not a dictionary"),
        QVariantMap{{"SMALLIMGURL", QVariant()}, {"URL", "http://null-image"}},
        QVariantMap{{"SMALLIMGURL", "c.png"}, {"URL", "http://three"}},
        QVariantMap{{"SMALLIMGURL", "d.png"}},
    };
    // Items that are not maps, or whose SMALLIMGURL is missing or null, are dropped. Each kept
    // image URL is the base followed by its file name, and targets are indexed by kept page, not
    // by input item.
    const auto pages = advertPagesFromData(data, base);
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(pages->imageUrls,
              (QStringList{"http://h/imgs/a.png", "http://h/imgs/c.png", "http://h/imgs/d.png"}));
    EXPECT_EQ(advertTargetUrl(*pages, 0), QStringLiteral("http://one"));
    EXPECT_EQ(advertTargetUrl(*pages, 1), QStringLiteral("http://three"));
    EXPECT_EQ(advertTargetUrl(*pages, 2), QString()); // no "URL": the page does nothing
    // Index 3 is past the three pages and also gives an empty string.
    EXPECT_EQ(advertTargetUrl(*pages, 3), QString());

    // Any non-list input gives no value at all, while an empty list gives a value with no pages,
    // so bad data and no adverts stay distinguishable.
    for (const QVariant &notList : {QVariant(), QVariant(QVariantMap{{"a", 1}}), QVariant("x")})
        EXPECT_FALSE(advertPagesFromData(notList, base).has_value());
    EXPECT_TRUE(advertPagesFromData(QVariantList{}, base)->imageUrls.isEmpty());
}

TEST(CyclePager, WrapsAtBothEnds) {
    CyclePager pager;
    pager.setTotalPageCount(3);
    // wrap brings an index one past either end back round: for three pages, -1 becomes the last
    // page and 3 the first.
    EXPECT_EQ(pager.wrap(-1), 2);
    EXPECT_EQ(pager.wrap(3), 0);
    EXPECT_EQ(pager.wrap(1), 1);
}

TEST(CyclePager, PageSetsForOneTwoAndThreePages) {
    using Slots = QList<std::pair<int, bool>>;
    auto slotsOf = [](const CyclePager &p) {
        Slots out;
        for (const auto &s : p.pageSet())
            out << std::make_pair(s.page, s.copy);
        return out;
    };
    CyclePager pager;
    EXPECT_FALSE(pager.setTotalPageCount(0));
    EXPECT_TRUE(pager.pageSet().isEmpty());

    // One page has a single real slot at offset 0 and cannot be dragged. Two pages get a copy of
    // page 1 in front, so the resting offset is one page width, 320. Three pages need no copy.
    ASSERT_TRUE(pager.setTotalPageCount(1));
    EXPECT_EQ(slotsOf(pager), (Slots{{0, false}}));
    EXPECT_EQ(pager.restingOffset(320), 0);
    EXPECT_FALSE(pager.userCanScroll());

    pager.setTotalPageCount(2);
    EXPECT_EQ(slotsOf(pager), (Slots{{1, true}, {0, false}, {1, false}}));
    EXPECT_EQ(pager.restingOffset(320), 320);

    pager.setTotalPageCount(3);
    EXPECT_EQ(slotsOf(pager), (Slots{{2, false}, {0, false}, {1, false}}));
}

TEST(CyclePager, ScrollingAndAutomaticMovesWrap) {
    CyclePager pager;
    pager.setTotalPageCount(3);
    const double w = 320;
    // From page 0 at offset 320, the offset must reach two full widths, 640, before it counts as a
    // move to the next page; 420 and 639.9 do not.
    EXPECT_FALSE(pager.scrolledTo(w + 100, w));
    EXPECT_FALSE(pager.scrolledTo(639.9, w)); // truncated: still short of two pages
    EXPECT_TRUE(pager.scrolledTo(640, w));
    EXPECT_EQ(pager.currentPageIndex(), 1);
    // Automatic moves from page 2 land on page 0.
    EXPECT_TRUE(pager.scrolledTo(*pager.automaticMoveFrom(w, w), w));
    EXPECT_EQ(pager.currentPageIndex(), 2);
    EXPECT_TRUE(pager.scrolledTo(*pager.automaticMoveFrom(w, w), w));
    EXPECT_EQ(pager.currentPageIndex(), 0);
    // A drag to the right from page 0 shows page 2.
    EXPECT_TRUE(pager.scrolledTo(0, w));
    EXPECT_EQ(pager.currentPageIndex(), 2);
}

TEST(CyclePager, ReloadEdgeCases) {
    CyclePager pager;
    pager.setTotalPageCount(2);
    ASSERT_TRUE(pager.scrolledTo(640, 320));
    ASSERT_EQ(pager.currentPageIndex(), 1);
    // One image while on page 1: starts again at page 0, shown without movement.
    ASSERT_TRUE(pager.setTotalPageCount(1));
    EXPECT_EQ(pager.currentPageIndex(), 0);
    EXPECT_FALSE(pager.automaticMoveFrom(0, 320).has_value());
    // With one page no automatic move exists, and offset 0 is no change.
    EXPECT_FALSE(pager.scrolledTo(0, 320));
    // More pages keep the page on show.
    pager.setTotalPageCount(4);
    // Offset 640 from page 0 moves to page 1 before the count grows.
    pager.scrolledTo(640, 320);
    pager.setTotalPageCount(5);
    EXPECT_EQ(pager.currentPageIndex(), 1);
}

TEST(RepeatingTimer, PauseResumeAndInvalidate) {
    int fired = 0;
    // The interval is in milliseconds while resume takes seconds: 3.0 seconds leaves more than
    // 2000 ms remaining.
    RepeatingTimer timer(3000, [&] { ++fired; });
    EXPECT_TRUE(timer.isScheduled());
    timer.pauseTimer();
    EXPECT_FALSE(timer.isScheduled());
    EXPECT_EQ(timer.remainingMs(), -1);
    timer.resumeTimerAfterTimeInterval(3.0);
    EXPECT_TRUE(timer.isScheduled());
    EXPECT_GT(timer.remainingMs(), 2000);
    // A second resume replaces the first, so the callback comes after about 10 ms rather than 3 s.
    timer.resumeTimerAfterTimeInterval(0.01);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 2000));
    // After the resumed firing it repeats at its own interval.
    EXPECT_GT(timer.remainingMs(), 2000);
    // After invalidate, neither a resume nor a manual fire schedules or runs the callback, so the
    // count stays at 1.
    timer.invalidate();
    EXPECT_FALSE(timer.isScheduled());
    timer.resumeTimerAfterTimeInterval(0);
    timer.fire();
    EXPECT_FALSE(timer.isScheduled());
    EXPECT_EQ(fired, 1);
}

TEST(HomeGridLayout, On320PointsWide) {
    const HomeGridLayout layout = homeGridLayout(320);
    EXPECT_EQ(layout.banner, QRectF(0, 0, 320, 170));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layout.rowButtons[i], QRectF(i * 80, 170, 80, 30));
    // Three equal gaps share 320 - 2 * 54 = 212 points, so the first column starts at 70.67 and
    // the second at 2 * 70.67 + 54 = 195.33.
    const double g = 212.0 / 3;
    const QList<QPointF> origins = {{g, 200}, {2 * g + 54, 200}, {g, 304}, {2 * g + 54, 304}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(layout.tiles[i].x(), origins[i].x());
        EXPECT_DOUBLE_EQ(layout.tiles[i].y(), origins[i].y());
        EXPECT_EQ(layout.tiles[i].size(), QSizeF(54, 54));
        EXPECT_EQ(layout.tileLabels[i].size(), QSizeF(64, 20));
        // Each 64 by 20 label sits 3 points under its tile.
        EXPECT_DOUBLE_EQ(layout.tileLabels[i].top(), layout.tiles[i].bottom() + 3);
    }
    EXPECT_EQ(layout.contentSize, QSizeF(320, 391));
    EXPECT_EQ(layout.rowFontSize, 14);
}
