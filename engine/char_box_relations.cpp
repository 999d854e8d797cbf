/*
 * Integer relations on inclusive boxes, computed from edge differences. Disjoint boxes give
 * negative shared counts.
 */
#include "engine/char_box_relations.h"

#include <algorithm>

namespace lpr {

bool BoxesTouchHorizontally(const PlateRECT &a, const PlateRECT &b) {
    const int32_t span = std::max(a.right, b.right) - std::min(a.left, b.left) + 1;
    // Boxes 0..4 and 4..8 span 9 < 10, so they touch. With 5..9 the span is 10 and they do not.
    return span < (a.right - a.left) + (b.right - b.left) + 2;
}

int32_t HorizontalOverlapPercent(const PlateRECT &a, const PlateRECT &b) {
    const int32_t shared = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const int32_t span = std::max(a.right, b.right) - std::min(a.left, b.left) + 1;
    // 0..9 and 5..14 share 5 of 15 columns, giving 33. Disjoint boxes give a negative value.
    return span == 0 ? 0 : 100 * shared / span;
}

int32_t VerticalOverlapPercent(const PlateRECT &a, const PlateRECT &b, const PlateRECT &c) {
    const int32_t divisor = c.bottom - c.top + 1;
    if (divisor == 0) {
        return 0;
    }
    // Negative when a and b share no rows.
    return 100 * (std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1) / divisor;
}

bool BoxFitsIn(const PlateRECT &a, const PlateRECT &b, const PlateRECT &c) {
    return c.right - c.left < (a.right - a.left) + (b.right - b.left) + 1 &&
           c.bottom - c.top < (a.bottom - a.top) + (b.bottom - b.top) + 1;
}

int32_t MeanCharHeight(const PlateRECT *boxes, int32_t n) {
    if (n <= 0) {
        return 0;
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum += boxes[i].bottom - boxes[i].top;
    }
    // Integer division truncates.
    return sum / n;
}

PlateRECT UnionBox(const PlateRECT &a, const PlateRECT &b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

int16_t Saturate16(int64_t value) {
    // Values outside the int16 range become INT16_MIN or INT16_MAX.
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

} // namespace lpr
