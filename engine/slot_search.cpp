/*
 * Fits a plate layout's character slots to detected character boxes and then refines them.
 * SearchSlotTemplate scales the layout's slot widths to the spread of the predicted centres. It
 * tries small size and position changes, plus placements pushed to either plate edge, and keeps
 * the one with the highest MeanSlotOverlap; that greedy left-to-right match also fills the
 * slot-to-box map. CheckSpecialSlots then requires each of the layout's special slots to claim a
 * distinct blob. FitCharLines uses the map to set one-row slots' tops and bottoms from
 * least-squares lines through the matched boxes.
 */
#include "engine/slot_search.h"

#include <algorithm>

#include "engine/char_box_relations.h"

namespace lpr {

namespace {

// Fixed-point unit of the width scale: 10000 keeps the template's own size.
constexpr int64_t kScaleOne = 10000;
// Vertical extent of trial slots during the search; the final slots take the matched box's top and
// bottom instead.
constexpr int32_t kSlotTop = 0;
constexpr int32_t kSlotBottom = 50;
constexpr int32_t kMinSpecialOverlap = 35;
// Residuals of a line anchor at or above this are not trusted.
constexpr float kMaxAnchorResidual = 1e9f;

// Up to three slot indices that CheckSpecialSlots checks; only the first count entries are used.
struct Special_Slots {
    int32_t count;
    int32_t slots[3];
};

// Layouts not listed have no special slots, so CheckSpecialSlots accepts them without looking at
// any blob.
Special_Slots SpecialSlotsOf(int32_t layout) {
    switch (layout) {
    case 1:
        return {1, {6, 0, 0}};
    case 3:
    case 4:
        return {2, {2, 3, 0}};
    case 2:
    case 5:
    case 6:
        return {2, {0, 1, 0}};
    case 7:
        return {3, {0, 1, 2}};
    default:
        return {0, {0, 0, 0}};
    }
}

void ShiftSlots(PlateRECT *slots, int32_t count, int32_t shift) {
    for (int32_t s = 0; s < count; ++s) {
        slots[s].left = Saturate16(slots[s].left + shift);
        slots[s].right = Saturate16(slots[s].right + shift);
    }
}

// Slope (times 100) of the least-squares line of y over x.
int64_t LineSlope(const int64_t *x, const int64_t *y, int32_t m) {
    int64_t sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int32_t k = 0; k < m; ++k) {
        sx += x[k];
        sy += y[k];
        sxy += x[k] * y[k];
        sxx += x[k] * x[k];
    }
    // The divisor is zero when m is 1 or all x are equal, giving slope 0. Example: x 0,10,20 and y
    // 0,1,2 give divisor 3*500-30*30=600 and 100*(3*50-30*3)/600=10, a rise of 0.1 per pixel.
    const int64_t divisor = m * sxx - sx * sx;
    return divisor == 0 ? 0 : 100 * (m * sxy - sx * sy) / divisor;
}

// The point the line runs through: the one whose line fits the others best.
int32_t LineAnchor(const int64_t *x, const int64_t *y, int32_t m, int64_t slope) {
    int32_t anchor = 0;
    float least = kMaxAnchorResidual;
    // For each point i, sums the squared vertical gaps (times 100) between the other points and
    // the line of this slope through i. The least sum wins, with ties keeping the earlier point.
    // Point 0 is returned when no sum falls below kMaxAnchorResidual.
    for (int32_t i = 0; i < m; ++i) {
        float residual = 0.0f;
        for (int32_t k = 0; k < m; ++k) {
            if (k != i) {
                const auto term = static_cast<float>(slope * (x[k] - x[i]) + 100 * (y[i] - y[k]));
                residual += term * term;
            }
        }
        if (residual < least) {
            least = residual;
            anchor = i;
        }
    }
    return anchor;
}

} // namespace

int32_t MeanSlotOverlap(const PlateRECT *slotBoxes, int32_t m, const PlateRECT *boxes, int32_t n,
                        int32_t *map) {
    if (m <= 0) {
        return 0;
    }
    int32_t sum = 0;
    int32_t next = 0;
    for (int32_t s = 0; s < m; ++s) {
        int32_t match = -1;
        int32_t best = -1;
        // Each slot searches only the boxes after the previous slot's match, so map is strictly
        // increasing and no box serves two slots. Among touching boxes, the first one with the
        // largest overlap wins.
        for (int32_t k = next; k < n; ++k) {
            if (!BoxesTouchHorizontally(slotBoxes[s], boxes[k])) {
                continue;
            }
            const int32_t overlap = HorizontalOverlapPercent(slotBoxes[s], boxes[k]);
            if (overlap > best) {
                best = overlap;
                match = k;
            }
        }
        // A slot with no touching box fails the whole placement, although map may already hold
        // entries for earlier slots.
        if (match < 0) {
            return 0;
        }
        map[s] = match;
        sum += best;
        next = match + 1;
    }
    // Truncated integer mean: overlaps 80, 90 and 95 give 88.
    return sum / m;
}

int32_t SearchSlotTemplate(int32_t layout, PlateRECT *slotBoxes, const PlateRECT *boxes, int32_t n,
                           int32_t *map, int32_t *slotCount, const int32_t *P, int32_t pCount,
                           int32_t plateWidth) {
    const Plate_Layout &t = kPlateLayouts[layout];
    const int32_t count = std::min<int32_t>(pCount, t.count);
    *slotCount = 0;
    if (count <= 0) {
        return 0;
    }
    const int32_t tcSpan = TemplateCentre(t, count - 1) - TemplateCentre(t, 0);
    // Ratio of the predicted span to the template centre span, in units of kScaleOne. For example,
    // template centres 10 and 190 with P from 20 to 380 give 20000, doubling each slot width.
    const int64_t scale = tcSpan == 0 ? 0 : kScaleOne * (P[count - 1] - P[0]) / tcSpan;

    int32_t best = 0;
    PlateRECT bestSlots[kMaxLayoutSlots]{};
    int32_t bestMap[kMaxLayoutSlots]{};
    PlateRECT slots[kMaxLayoutSlots]{};
    int32_t trialMap[kMaxLayoutSlots]{};
    // The strict comparison keeps the earliest of equally scored placements, and because best
    // starts at 0 a placement scoring 0 is never kept.
    auto tryPlacement = [&]() {
        const int32_t score = MeanSlotOverlap(slots, count, boxes, n, trialMap);
        if (score > best) {
            best = score;
            std::copy(slots, slots + count, bestSlots);
            std::copy(trialMap, trialMap + count, bestMap);
        }
    };
    for (int32_t d = -2; d <= 2; ++d) {
        for (int32_t e = -1; e <= 1; ++e) {
            for (int32_t s = 0; s < count; ++s) {
                // Half the slot width, scaled from the template, plus d: width 45 at scale 10000
                // gives 22+d. Each slot is centred on its own P[s] moved by e.
                const int64_t half = (t.right[s] - t.left[s] + 1) * scale / kScaleOne / 2 + d;
                slots[s] = {Saturate16(P[s] - half + e), kSlotTop, Saturate16(P[s] + half + e),
                            kSlotBottom};
            }
            tryPlacement();
            // Moves the row so the first slot starts at column 0; this runs only when that slot
            // starts right of column 2.
            if (slots[0].left > 2) {
                ShiftSlots(slots, count, -slots[0].left);
                tryPlacement();
            }
            // Starts from the slots as they now stand, possibly already left-shifted, and moves
            // them so the last slot ends at plateWidth - 1.
            if (slots[count - 1].right < plateWidth - 2) {
                ShiftSlots(slots, count, plateWidth - 1 - slots[count - 1].right);
                tryPlacement();
            }
        }
    }
    // No placement matched every slot, so slotBoxes and map stay unwritten and slotCount stays 0.
    if (best < 1) {
        return 0;
    }
    for (int32_t s = 0; s < count; ++s) {
        const PlateRECT &box = boxes[bestMap[s]];
        slotBoxes[s] = {std::max<int16_t>(bestSlots[s].left, 0), box.top,
                        std::max<int16_t>(bestSlots[s].right, 0), box.bottom};
        map[s] = bestMap[s];
    }
    *slotCount = count;
    return best;
}

bool CheckSpecialSlots(const PlateRECT *blobs, int32_t blobCount, PlateRECT *slotBoxes,
                       int32_t layout) {
    const Special_Slots special = SpecialSlotsOf(layout);
    int32_t claimed[3] = {-1, -1, -1};
    for (int32_t k = 0; k < special.count; ++k) {
        // special.slots index into slotBoxes, so the slot array must reach the layout's highest
        // index, e.g. slot 6 for layout 1.
        PlateRECT &slot = slotBoxes[special.slots[k]];
        int32_t choice = -1;
        int32_t best = -1;
        for (int32_t b = 0; b < blobCount; ++b) {
            if (std::find(claimed, claimed + k, b) != claimed + k) {
                continue;
            }
            const PlateRECT both = UnionBox(blobs[b], slot);
            if (!BoxFitsIn(blobs[b], slot, both)) {
                continue;
            }
            const int32_t v = VerticalOverlapPercent(blobs[b], slot, both);
            if (v > best) {
                best = v;
                choice = b;
            }
        }
        // A special slot without a fitting blob of at least kMinSpecialOverlap percent rejects the
        // layout; slots replaced before this point stay replaced.
        if (choice < 0 || best < kMinSpecialOverlap) {
            return false;
        }
        claimed[k] = choice;
        if (layout == 3 || layout == 4) {
            slot = blobs[choice];
        }
    }
    return true;
}

void FitCharLines(PlateRECT *slotBoxes, int32_t m, const PlateRECT *boxes, const int32_t *map,
                  int32_t layout, int32_t candidateHeight) {
    // Layouts 2, 5 and 7 are left unchanged, as are counts outside 1..kMaxLayoutSlots.
    if (layout == 2 || layout == 5 || layout == 7 || m <= 0 || m > kMaxLayoutSlots) {
        return;
    }
    int64_t x[kMaxLayoutSlots];
    int64_t top[kMaxLayoutSlots];
    int64_t bottom[kMaxLayoutSlots];
    for (int32_t s = 0; s < m; ++s) {
        const PlateRECT &box = boxes[map[s]];
        if (layout == 3 || layout == 4) {
            slotBoxes[s].left = std::min(slotBoxes[s].left, box.left);
            slotBoxes[s].right = std::max(slotBoxes[s].right, box.right);
        }
        // Each box's left edge serves as the x of its top and bottom points.
        x[s] = box.left;
        top[s] = box.top;
        bottom[s] = box.bottom;
    }
    const int64_t slopeTop = LineSlope(x, top, m);
    const int64_t slopeBottom = LineSlope(x, bottom, m);
    const int32_t anchorTop = LineAnchor(x, top, m, slopeTop);
    const int32_t anchorBottom = LineAnchor(x, bottom, m, slopeBottom);
    for (int32_t s = 0; s < m; ++s) {
        // The slope is per 100 pixels: slope 5, with the anchor at x 10 and top 4, gives a slot at
        // x 50 the top 5*40/100+4 = 6.
        const int64_t lineTop = slopeTop * (x[s] - x[anchorTop]) / 100 + top[anchorTop];
        const int64_t lineBottom =
            slopeBottom * (x[s] - x[anchorBottom]) / 100 + bottom[anchorBottom];
        slotBoxes[s].top = Saturate16(std::max<int64_t>(lineTop, 0));
        slotBoxes[s].bottom = Saturate16(std::min<int64_t>(lineBottom, candidateHeight));
    }
}

} // namespace lpr
