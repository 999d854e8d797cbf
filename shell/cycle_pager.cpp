#include "shell/cycle_pager.h"

namespace kestrune {

int CyclePager::wrap(int index) const {
    if (index == -1)
        return totalPageCount_ - 1;
    if (index == totalPageCount_)
        return 0;
    return index;
}

QList<CyclePager::Slot> CyclePager::pageSet() const {
    if (totalPageCount_ < 1)
        return {};
    const int previous = wrap(currentPageIndex_ - 1);
    const int next = wrap(currentPageIndex_ + 1);
    if (totalPageCount_ == 1)
        return {Slot{currentPageIndex_, false}};
    if (totalPageCount_ == 2)
        return {Slot{next, true}, Slot{currentPageIndex_, false}, Slot{next, false}};
    return {Slot{previous, false}, Slot{currentPageIndex_, false}, Slot{next, false}};
}

bool CyclePager::setTotalPageCount(int count) {
    totalPageCount_ = count;
    if (count < 1)
        return false;
    if (currentPageIndex_ >= count)
        currentPageIndex_ = 0;
    return true;
}

bool CyclePager::scrolledTo(double x, double pageWidth) {
    if (totalPageCount_ < 1 || pageWidth <= 0)
        return false;
    const int whole = static_cast<int>(x); // truncated toward zero
    if (whole >= 2 * pageWidth) {
        currentPageIndex_ = wrap(currentPageIndex_ + 1);
        return true;
    }
    if (whole <= 0 && totalPageCount_ > 1) {
        currentPageIndex_ = wrap(currentPageIndex_ - 1);
        return true;
    }
    return false;
}

std::optional<double> CyclePager::automaticMoveFrom(double x, double pageWidth) const {
    if (totalPageCount_ == 1 || totalPageCount_ < 1)
        return std::nullopt;
    return x + pageWidth;
}

} // namespace kestrune
