#pragma once

#include <optional>

#include <QList>

namespace kestrune {

// The page logic of the endless pager: only three page views (previous, current, next)
// stand in a content three pages wide, and the view re-centres after every page change.
class CyclePager {
public:
    struct Slot {
        int page = 0;
        bool copy = false; // with two pages the previous page is a copy of the next one
    };

    int totalPageCount() const { return m_totalPageCount; }
    int currentPageIndex() const { return m_currentPageIndex; }

    // -1 becomes the last page, the page count becomes 0, anything else stays.
    int wrap(int index) const;

    // The pages laid into the content, left to right (one slot with one page).
    QList<Slot> pageSet() const;

    // The content offset that shows the current page.
    double restingOffset(double pageWidth) const { return m_totalPageCount == 1 ? 0 : pageWidth; }

    // A new page count. Returns whether there is anything to lay out (at least one page).
    // A current page beyond the new count starts again at page 0.
    bool setTotalPageCount(int count);

    // The content moved to x: returns whether the current page changed (then lay out again).
    bool scrolledTo(double x, double pageWidth);

    // The automatic move: the offset to jump to, or none with exactly one page.
    std::optional<double> automaticMoveFrom(double x, double pageWidth) const;

    bool userCanScroll() const { return m_totalPageCount != 1; }

private:
    int m_totalPageCount = 0;
    int m_currentPageIndex = 0;
};

} // namespace kestrune
