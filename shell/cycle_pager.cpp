/*
 * Tracks the endless pager's current page and page count, steps the page when the offset reaches
 * an edge, and picks the pages for the three slots.
 */
#include "shell/cycle_pager.h"

namespace kestrune {

int CyclePager::wrap(int index) const {
    if (index == -1)
        return m_totalPageCount - 1;
    if (index == m_totalPageCount)
        return 0;
    return index;
}

QList<CyclePager::Slot> CyclePager::pageSet() const {
    if (m_totalPageCount < 1)
        return {};
    const int previous = wrap(m_currentPageIndex - 1);
    const int next = wrap(m_currentPageIndex + 1);
    if (m_totalPageCount == 1)
        return {Slot{m_currentPageIndex, false}};
    if (m_totalPageCount == 2)
        return {Slot{next, true}, Slot{m_currentPageIndex, false}, Slot{next, false}};
    return {Slot{previous, false}, Slot{m_currentPageIndex, false}, Slot{next, false}};
}

bool CyclePager::setTotalPageCount(int count) {
    m_totalPageCount = count;
    if (count < 1)
        return false;
    if (m_currentPageIndex >= count)
        m_currentPageIndex = 0;
    return true;
}

bool CyclePager::scrolledTo(double x, double pageWidth) {
    if (m_totalPageCount < 1 || pageWidth <= 0)
        return false;
    // With a page width of 320, x 639.7 truncates to 639 and stays put, while x 0.4 truncates to 0
    // and steps back one page.
    const int whole = static_cast<int>(x); // truncated toward zero
    if (whole >= 2 * pageWidth) {
        m_currentPageIndex = wrap(m_currentPageIndex + 1);
        return true;
    }
    if (whole <= 0 && m_totalPageCount > 1) {
        m_currentPageIndex = wrap(m_currentPageIndex - 1);
        return true;
    }
    return false;
}

std::optional<double> CyclePager::automaticMoveFrom(double x, double pageWidth) const {
    if (m_totalPageCount == 1 || m_totalPageCount < 1)
        return std::nullopt;
    // From the resting offset w this gives 2w, which scrolledTo counts as the next page.
    return x + pageWidth;
}

} // namespace kestrune
