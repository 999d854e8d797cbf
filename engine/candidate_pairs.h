// Whether two of the locator's candidates stand side by side, line up and share a colour.
// The merges ask this of every pair they look at: defined here, to be inlined there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/records.h"

namespace lpr {

// A colour whose red exceeds green and blue by this much is reddish.
constexpr int32_t kReddishMargin = 21;
// Colours whose squared distance is below this are close.
constexpr int32_t kColourCloseLimit = 2001;

// The sum of the three squared channel differences.
inline int32_t SquaredDistance(const uint8_t *a, const uint8_t *b) {
    int32_t d = 0;
    for (int32_t k = 0; k < 3; ++k)
        d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

// Whether b starts close enough right of a's right edge; *heightsMisfit tells whether
// their heights cannot belong to one plate.
inline bool BoxesAdjacent(const VX_RECT &a, const VX_RECT &b, int32_t k, bool *heightsMisfit) {
    const int32_t ha = a.bottom - a.top;
    const int32_t hb = b.bottom - b.top;
    *heightsMisfit = !((hb >> 1) <= ha && ha <= hb + (hb >> 1));
    return b.left - a.right <= 2 * ((ha + hb) / 2) * k;
}

// Whether two boxes line up at top and bottom: both lie within a quarter of the lower box's
// height of each other.
inline bool EndBoxesLineUp(const VX_RECT &p, const VX_RECT &q) {
    const int32_t m = std::min(p.bottom - p.top, q.bottom - q.top);
    return 4 * std::abs(q.bottom - p.bottom) <= m && 4 * std::abs(p.top - q.top) <= m;
}

// Whether the facing end boxes of two candidates line up at top and bottom.
inline bool CandidatesAligned(const Plate_Area &a, const Plate_Area &b, int32_t /*rowStep*/) {
    const bool bOnLeft = std::abs(a.rightEndBox.right - b.leftEndBox.left) >
                         std::abs(a.leftEndBox.left - b.rightEndBox.right);
    return bOnLeft ? EndBoxesLineUp(a.leftEndBox, b.rightEndBox)
                   : EndBoxesLineUp(a.rightEndBox, b.leftEndBox);
}

// Whether a chain with b's colour may grow from a: same polarity, and a reddish or close
// to b's colour.
inline bool SameCandidateColour(const Plate_Area &a, const Plate_Area &b) {
    if (a.polarity != b.polarity)
        return false;
    const int32_t r = a.colour1[0];
    if (r - a.colour1[1] >= kReddishMargin && r - a.colour1[2] >= kReddishMargin)
        return true;
    return SquaredDistance(a.colour1, b.colour1) < kColourCloseLimit;
}

} // namespace lpr
