// Small measures of a candidate that the locator's steps share.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

inline int32_t Height(const Plate_Area &c) {
    return c.bottom - c.top;
}

inline int32_t Width(const Plate_Area &c) {
    return c.right - c.left;
}

inline VX_RECT RectOf(const Plate_Area &c) {
    return VX_RECT{c.left, c.top, c.right, c.bottom};
}

// Integer mean of two colours by weight; black when the weights sum to 0.
inline void WeightedColour(const uint8_t *a, int32_t wa, const uint8_t *b, int32_t wb,
                           uint8_t *out) {
    const int32_t total = wa + wb;
    for (int32_t k = 0; k < 3; ++k)
        out[k] = total == 0 ? 0 : static_cast<uint8_t>((a[k] * wa + b[k] * wb) / total);
}

inline bool SortedByLeft(const Plate_Area *c, int32_t n) {
    for (int32_t k = 1; k < n; ++k) {
        if (c[k].left < c[k - 1].left)
            return false;
    }
    return true;
}

} // namespace lpr
