// Relations between character boxes (left, top, right, bottom, all inclusive) that the
// layout fitting and the segmentation share.
#pragma once

#include <cstdint>

#include "engine/records.h"

namespace lpr {

// The two boxes share at least one column.
bool BoxesTouchHorizontally(const PlateRECT &a, const PlateRECT &b);

// Shared columns as a percentage of the columns the two span together.
int32_t HorizontalOverlapPercent(const PlateRECT &a, const PlateRECT &b);

// Shared rows of a and b as a percentage of the rows of c; 0 when c has none.
int32_t VerticalOverlapPercent(const PlateRECT &a, const PlateRECT &b, const PlateRECT &c);

// c (the union of a and b) is narrower and lower than a and b side by side: they overlap
// or touch in both directions.
bool BoxFitsIn(const PlateRECT &a, const PlateRECT &b, const PlateRECT &c);

// Mean of bottom - top over n boxes (integer), 0 for none.
int32_t MeanCharHeight(const PlateRECT *boxes, int32_t n);

// The smallest box holding both.
PlateRECT UnionBox(const PlateRECT &a, const PlateRECT &b);

// A value stored into a 16-bit box coordinate, saturated instead of wrapped.
int16_t Saturate16(int64_t value);

// Stable sort by left edge (an exchange sort: lists hold a few dozen boxes, and it takes
// no memory). Box is any record with a `left` member.
template <typename Box> void SortByLeft(Box *boxes, int32_t n) {
    for (int32_t i = 1; i < n; ++i) {
        const Box moving = boxes[i];
        int32_t j = i;
        while (j > 0 && boxes[j - 1].left > moving.left) {
            boxes[j] = boxes[j - 1];
            --j;
        }
        boxes[j] = moving;
    }
}

} // namespace lpr
