/*
 * Tests CycleScrollView, an endless pager, and BannerView, which is built on it. With three or
 * more pages the pager lays out the previous, current and next views side by side in a 960-wide
 * scroll view, holds the offset at 320 and lays them out again after each move. PagerFixture
 * supplies the callbacks: one fetches a page's view, one makes a copy when a page must show twice,
 * one records taps, and one gives the page count. Calling setCount lays the pager out again. Tests
 * call animationTimer()->fire() instead of waiting the 3 s interval.
 */
#include "shell/banner_view.h"
#include "shell/cycle_scroll_view.h"
#include "shell/ns_timer_addition.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/image_view.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "tests/support/test_environment.h"

namespace kestrune::test {

namespace {

// A pager over plain page views that remember their index.
struct PagerFixture {
    explicit PagerFixture(int pages) {
        pager = new CycleScrollView(QRect(0, 0, 320, 170), 3.0, &host);
        for (int i = 0; i < pages; ++i) {
            auto *page = new QWidget(&host);
            page->resize(320, 170);
            page->setProperty("page", i);
            views << page;
        }
        // QList::value returns null for an index out of range.
        pager->setFetchContentViewAtIndex([this](int i) { return views.value(i); });
        // A copy is a fresh widget with the page number and a copy mark, so tests can tell it from
        // the original view.
        pager->setCopyContentViewAtIndex([this](int i) {
            auto *copy = new QWidget;
            copy->resize(320, 170);
            copy->setProperty("page", i);
            copy->setProperty("copy", true);
            return copy;
        });
        pager->setTapActionBlock([this](int i) { taps << i; });
        setCount(pages);
    }
    void setCount(int pages) {
        pager->setTotalPagesCount([pages] { return pages; });
    }
    // Page numbers of the laid-out views, left to right.
    QList<int> shownPages() const {
        QList<int> out;
        for (QWidget *v : pager->contentViews())
            out << v->property("page").toInt();
        return out;
    }
    // Parent of the pager and the page views; declared first, so it is destroyed last, after the
    // other members.
    QWidget host;
    CycleScrollView *pager = nullptr;
    QList<QWidget *> views;
    QList<int> taps;
};

} // namespace

// With 5 pages the layout is [4, 0, 1]: the content is 3 × 320 = 960 wide and the offset shows the
// middle view. Five fires move through pages 1, 2, 3, 4 and back to 0, with the offset reset to
// 320 each time.
TEST(CycleScrollView, ThreeViewsAtMostAndEndlessAutomaticMoves) {
    PagerFixture f(5);
    EXPECT_EQ(f.shownPages(), (QList<int>{4, 0, 1}));
    EXPECT_EQ(f.pager->scrollView()->contentSize().width(), 960);
    EXPECT_EQ(f.pager->scrollView()->contentOffset(), QPointF(320, 0));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(f.pager->contentViews()[k]->pos(), QPoint(320 * k, 0));
    // The first automatic move comes one interval after the layout.
    EXPECT_GT(f.pager->animationTimer()->remainingMs(), 2500);
    for (int expected : {1, 2, 3, 4, 0}) {
        f.pager->animationTimer()->fire();
        EXPECT_EQ(f.pager->currentPageIndex(), expected);
        EXPECT_EQ(f.pager->scrollView()->contentOffset(), QPointF(320, 0));
    }
    EXPECT_EQ(f.shownPages(), (QList<int>{4, 0, 1}));
    // A drag to the right from page 0 shows the last page.
    f.pager->scrollView()->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(f.pager->currentPageIndex(), 4);
}

// With 2 pages both neighbours are page 1, so the left view is a copy of the next one. After one
// move the layout is [0, 1, 0].
TEST(CycleScrollView, TwoPagesShowTheNextPageTwice) {
    PagerFixture f(2);
    const QList<QWidget *> views = f.pager->contentViews();
    ASSERT_EQ(views.size(), 3);
    EXPECT_TRUE(views[0]->property("copy").toBool());
    EXPECT_EQ(f.shownPages(), (QList<int>{1, 0, 1}));
    f.pager->animationTimer()->fire();
    EXPECT_EQ(f.shownPages(), (QList<int>{0, 1, 0}));
    f.pager->animationTimer()->fire();
    EXPECT_EQ(f.pager->currentPageIndex(), 0);
}

// Dropping to one page while on page 1 goes back to page 0, with a single view at offset 0 and
// scrolling off. A fire doesn't move it, and a tap reports page 0.
TEST(CycleScrollView, OnePageStandsStillAndReportsTaps) {
    PagerFixture f(3);
    f.pager->animationTimer()->fire(); // now on page 1
    ASSERT_EQ(f.pager->currentPageIndex(), 1);
    f.setCount(1); // a one-image reload while on page 1 starts again at page 0
    EXPECT_EQ(f.pager->currentPageIndex(), 0);
    EXPECT_EQ(f.shownPages(), (QList<int>{0}));
    EXPECT_EQ(f.pager->scrollView()->contentOffset(), QPointF(0, 0));
    EXPECT_FALSE(f.pager->scrollView()->isScrollEnabled());
    f.pager->animationTimer()->fire();
    EXPECT_EQ(f.pager->scrollView()->contentOffset(), QPointF(0, 0));
    emit f.pager->scrollView()->tapped(QPointF(10, 10));
    EXPECT_EQ(f.taps, QList<int>{0});
}

// Starting a drag stops the timer (remainingMs is -1), and ending it restarts a full interval. A
// tap at x = 330 falls in the middle view (320 to 640), which holds current page 2. Laying out
// again must not add a second tap connection.
TEST(CycleScrollView, DragPausesTheTimerAndTapsReportOnce) {
    PagerFixture f(3);
    emit f.pager->scrollView()->willBeginDragging();
    EXPECT_EQ(f.pager->animationTimer()->remainingMs(), -1);
    emit f.pager->scrollView()->didEndDragging(false);
    EXPECT_GT(f.pager->animationTimer()->remainingMs(), 2500);
    f.pager->animationTimer()->fire();
    f.pager->animationTimer()->fire(); // page 2
    emit f.pager->scrollView()->tapped(QPointF(330, 10));
    EXPECT_EQ(f.taps, QList<int>{2});
    // Laying out again connects nothing twice.
    f.setCount(3);
    emit f.pager->scrollView()->tapped(QPointF(330, 10));
    EXPECT_EQ(f.taps, (QList<int>{2, 2}));
}

// With zero pages there are no views and the timer isn't started.
TEST(CycleScrollView, NoPagesLayNothingOut) {
    PagerFixture f(0);
    EXPECT_TRUE(f.pager->contentViews().isEmpty());
    EXPECT_EQ(f.pager->animationTimer()->remainingMs(), -1);
}

namespace {

// A 640 × 340 PNG of one solid colour, served by the test's image route.
QByteArray png(const QColor &colour) {
    QImage image(640, 340, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The banner starts with two placeholder pages, a page control on the bottom 20 px (170 − 20 =
// 150) and a 3000 ms interval. Reloading with an empty list, or with a list holding a non-text
// item, changes nothing, and a tap then reports nothing. Three URLs give three pages, and the test
// waits until the first two show red and dark green. One move puts the page control on 1 and a tap
// reports page 1.
TEST(BannerView, StartsWithTwoPlaceholderPagesAndReloadsWithImages) {
    QHttpServer server;
    server.route(QStringLiteral("/imgs/<arg>"), [](const QString &name) {
        // Names starting with "red" get a red image; every other name, "missing" included, gets
        // dark green.
        const QColor colour = name.startsWith(QLatin1String("red")) ? Qt::red : Qt::darkGreen;
        return QHttpServerResponse("image/png", png(colour));
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    QWidget window;
    window.resize(320, 568);
    BannerView banner(QRect(0, 0, 320, 170), QImage(), &window);
    EXPECT_EQ(banner.pageViews().size(), 2);
    EXPECT_EQ(banner.pageControl()->numberOfPages(), 2);
    EXPECT_EQ(banner.pageControl()->geometry(), QRect(0, 150, 320, 20));
    EXPECT_EQ(banner.scorllView()->animationTimer()->intervalMs(), 3000);

    int tapped = -1;
    // Lists that are empty or hold anything but text change nothing.
    banner.reloadBannerImage({}, [&](int i) { tapped = i; });
    banner.reloadBannerImage({QStringLiteral("http://x/a.png"), 3}, [&](int i) { tapped = i; });
    EXPECT_EQ(banner.pageViews().size(), 2);
    emit banner.scorllView()->scrollView()->tapped(QPointF(330, 5));
    EXPECT_EQ(tapped, -1);

    const QString base = QStringLiteral("http://127.0.0.1:%1/imgs/").arg(port);
    banner.reloadBannerImage({base + "red.png", base + "green.png", base + "missing"},
                             [&](int i) { tapped = i; });
    ASSERT_EQ(banner.pageViews().size(), 3);
    EXPECT_EQ(banner.pageControl()->numberOfPages(), 3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QColor(banner.pageViews()[0]->image().pixel(1, 1)) == QColor(Qt::red) &&
                   QColor(banner.pageViews()[1]->image().pixel(1, 1)) == QColor(Qt::darkGreen);
        },
        5000));
    banner.scorllView()->animationTimer()->fire();
    EXPECT_EQ(banner.pageControl()->currentPage(), 1);
    emit banner.scorllView()->scrollView()->tapped(QPointF(330, 5));
    EXPECT_EQ(tapped, 1);
    window.show();
    // Saves a picture of the shown window to the test's artifact path.
    window.grab().save(kestrune::test::artifactPath(QStringLiteral("banner.png")));
}

} // namespace kestrune::test
