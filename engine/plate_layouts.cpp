/*
 * Holds the eight slot templates and scores how well one template, stretched linearly between two
 * anchor centres, lands on detected character centres. A fit maps two template slots onto detected
 * centres i and j and derives a fixed-point scale from them. It then predicts every slot's pixel
 * centre and rates each slot by its distance to the nearest detected centre around the anchors.
 * Callers with hint spans first merge the hint centres into a sorted array with MergeHintCentres.
 * LayoutFitCentresSorted tells whether the nearest centre may be found by bisection, and
 * ScoreLayoutFitAbove lets a search give up on fits that cannot beat a given floor.
 */
#include "engine/plate_layouts.h"

#include <algorithm>
#include <cstdlib>

namespace lpr {

namespace {

// Fixed point of the template-to-pixel scale.
constexpr int64_t kScaleOne = 10000;
// Distance of a slot that has no detected centre to look at.
constexpr int64_t kNoCentre = 100000;
// Smallest distance tolerance in pixels, so closely spaced anchors still allow a few pixels of
// error.
constexpr int32_t kMinTolerance = 10;
// A slot scoring at least this, about a tenth of the tolerance away or closer, counts as good and
// adds a bonus of 100.
constexpr int32_t kGoodSlotScore = 90;
// Detected centres searched beyond the anchors.
constexpr int32_t kRangeBefore = 2;
constexpr int32_t kRangeAfter = 5;

} // namespace

// Each entry gives rows, slot count, then each slot's left and right extent in template units,
// running left to right; entries past count are zero.
const Plate_Layout kPlateLayouts[kLayoutCount] = {
    {1, 7, {0, 57, 136, 193, 250, 307, 364}, {44, 101, 180, 237, 294, 351, 408}},
    {1, 6, {0, 79, 136, 193, 250, 307}, {44, 123, 180, 237, 294, 351}},
    {2, 6, {0, 61, 123, 208, 271, 336}, {48, 109, 172, 258, 321, 385}},
    {1, 7, {0, 43, 87, 111, 135, 159, 183}, {37, 62, 105, 129, 153, 177, 201}},
    {1, 8, {0, 25, 44, 87, 111, 135, 159, 183}, {25, 39, 63, 105, 129, 153, 177, 201}},
    {2, 5, {0, 80, 160, 240, 320}, {64, 144, 224, 304, 384}},
    {2, 5, {0, 54, 108, 162, 216}, {44, 98, 152, 206, 260}},
    {2, 5, {0, 134, 263, 398, 526}, {101, 231, 367, 496, 628}},
};

int32_t TemplateCentre(const Plate_Layout &layout, int32_t slot) {
    // Rounded midpoint: slot 0 of layout 0 spans 0..44, giving (0 + 44 + 1) / 2 = 22.
    return (layout.left[slot] + layout.right[slot] + 1) / 2;
}

void ListLayoutsForType(int32_t colourClass, Layout_List *list, const Engine_Settings &settings) {
    list->count = 0;
    auto offer = [list](int32_t layout, bool enabled) {
        // Disabled layouts are skipped and anything past kMaxOfferedLayouts is dropped; the white
        // list fills all six places when every option is on.
        if (enabled && list->count < kMaxOfferedLayouts) {
            list->layouts[list->count++] = layout;
        }
    };
    // With the loose option a yellow plate gets the white list, because the switch sees the
    // replaced class.
    if (colourClass == kPlateColourYellow && settings.looseColourOption) {
        colourClass = kPlateColourWhite;
    }
    switch (colourClass) {
    case kPlateColourUndetermined:
    case kPlateColourWhite:
        offer(0, true);
        offer(1, true);
        offer(2, settings.layout2Enable);
        offer(3, settings.layout3Enable);
        offer(5, settings.layout5Enable);
        offer(6, settings.layout6Enable);
        break;
    case kPlateColourBlue:
    case kPlateColourBlack:
        offer(0, true);
        break;
    case kPlateColourYellow:
        offer(0, true);
        offer(3, settings.layout3Enable);
        offer(2, settings.layout2Enable);
        offer(5, settings.layout5Enable);
        break;
    case kPlateColourGreen:
        offer(0, true);
        offer(7, settings.layout7Enable);
        break;
    default:
        break;
    }
}

// merged needs room for n + hintCount values; a hint midpoint rounds down for non-negative spans,
// so span 10..15 gives 12.
int32_t MergeHintCentres(const int32_t *centres, int32_t n, const int32_t (*hints)[2],
                         int32_t hintCount, int32_t *merged) {
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k) {
        merged[count++] = centres[k];
    }
    for (int32_t k = 0; k < hintCount; ++k) {
        merged[count++] = (hints[k][0] + hints[k][1]) / 2;
    }
    std::sort(merged, merged + count);
    return count;
}

namespace {

// True for ranges of zero or one value.
bool Nondecreasing(const int32_t *values, int32_t from, int32_t to) {
    for (int32_t k = from + 1; k < to; ++k) {
        if (values[k] < values[k - 1]) {
            return false;
        }
    }
    return true;
}

// Distance from p to the nearest of centres[from, to), at most kNoCentre. On a range
// sorted ascending the nearest centre is one of the two around p's place in it.
int64_t NearestCentreDistance(const int32_t *centres, int32_t from, int32_t to, int32_t p,
                              bool sorted) {
    int64_t d = kNoCentre;
    if (from >= to) {
        return d;
    }
    if (sorted) {
        // lower_bound yields the first centre not below p, so *at - p and p - at[-1] are both
        // non-negative and need no abs.
        const int32_t *at = std::lower_bound(centres + from, centres + to, p);
        if (at != centres + to) {
            d = std::min<int64_t>(d, static_cast<int64_t>(*at) - p);
        }
        if (at != centres + from) {
            d = std::min<int64_t>(d, p - static_cast<int64_t>(at[-1]));
        }
        return d;
    }
    for (int32_t k = from; k < to; ++k) {
        d = std::min<int64_t>(d, std::llabs(static_cast<int64_t>(centres[k]) - p));
    }
    return d;
}

} // namespace

bool LayoutFitCentresSorted(const int32_t *C, int32_t n, int32_t position,
                            const int32_t *mergedCentres, int32_t hintCount) {
    // Picks the array by the same test as ScoreLayoutFitAbove; only its first n values are checked
    // because the searched range never ends past index n.
    const bool merged = position <= 1 && hintCount > 0 && mergedCentres != nullptr;
    return Nondecreasing(merged ? mergedCentres : C, 0, n);
}

int32_t ScoreLayoutFitAbove(int32_t a, int32_t b, int32_t layout, const int32_t *C, int32_t n,
                            int32_t i, int32_t j, int32_t *P, int32_t *pCount, int32_t position,
                            const int32_t *mergedCentres, int32_t hintCount, bool sorted,
                            int32_t floor) {
    const Plate_Layout &t = kPlateLayouts[layout];
    const int32_t count = t.count;
    const int32_t *centres = C;
    int32_t rangeEnd = std::min(j + kRangeAfter, n);
    if (position <= 1 && hintCount > 0 && mergedCentres != nullptr) {
        centres = mergedCentres;
        // In the merged array j is moved on by hintCount while i is used as given; the search
        // range still ends by n.
        j += hintCount;
        rangeEnd = std::min(j + kRangeAfter, n); // n: the detected centres alone
    }
    const int64_t x1 = centres[i];
    const int64_t x2 = centres[j];
    const int32_t tcFirst = TemplateCentre(t, a - 1);
    const int32_t tcLast = TemplateCentre(t, count - b);
    // Fixed-point pixels per template unit: anchors 100 and 464 on layout 0 with a = b = 1 give
    // tcFirst 22, tcLast 386 and scale 10000 * 364 / 364 = 10000. Equal template centres give
    // scale 0, which maps every slot onto x1.
    const int64_t scale = tcLast == tcFirst ? 0 : kScaleOne * (x2 - x1) / (tcLast - tcFirst);
    *pCount = count;

    // Twice the number of slot steps between the anchors, so the tolerance is half the mean pitch:
    // 364 pixels over 6 steps gives 12 and tolerance 30. Coinciding anchors give 0 and the minimum
    // tolerance.
    const int32_t spanSlots = 2 * (count - b - a + 1);
    const int64_t tolerance =
        std::max<int64_t>(kMinTolerance, spanSlots == 0 ? 0 : (x2 - x1) / spanSlots);
    const int32_t rangeStart = std::max(i - a - kRangeBefore, 0);
    // The score is (sum + 100 good) / (2 count) and a slot adds at most 200 to the numerator:
    // once the slots left cannot lift it to floor + 1, the score stays at or below floor.
    const int64_t needed = 2 * static_cast<int64_t>(count) * (static_cast<int64_t>(floor) + 1);
    int64_t sum = 0;
    int32_t good = 0;
    int32_t scored = 0;
    auto score = [&](int32_t s) {
        // The + 5000 rounds the fixed-point offset: with scale 10000, slot 1 of layout 0 (centre
        // 79) lands at 100 + 57 = 157.
        P[s] = static_cast<int32_t>(x1 +
                                    ((TemplateCentre(t, s) - tcFirst) * scale + 5000) / kScaleOne);
        const int64_t d = NearestCentreDistance(centres, rangeStart, rangeEnd, P[s], sorted);
        // A centre a whole tolerance away or further scores 0: no division needed.
        const int64_t f = d >= tolerance ? 0 : 100 - 100 * d / tolerance;
        sum += f;
        if (f >= kGoodSlotScore) {
            ++good;
        }
        ++scored;
        // True while the sum so far plus the most the unscored slots can add still reaches needed;
        // with floor -1 needed is 0 and this always holds.
        return sum + 100 * good + 200 * static_cast<int64_t>(count - scored) >= needed;
    };
    // The anchored slots sit on their centres and score well: the others go first, so a
    // hopeless fit is seen as early as it can be.
    const int32_t firstAnchor = a - 1;
    const int32_t lastAnchor = count - b;
    // Each slot in [0, count) is scored once: non-anchors here, then each anchor inside the
    // template, the second only when it differs from the first.
    for (int32_t s = 0; s < count; ++s) {
        if (s != firstAnchor && s != lastAnchor && !score(s)) {
            return 0;
        }
    }
    auto isSlot = [count](int32_t s) { return s >= 0 && s < count; };
    if (isSlot(firstAnchor) && !score(firstAnchor)) {
        return 0;
    }
    if (lastAnchor != firstAnchor && isSlot(lastAnchor) && !score(lastAnchor)) {
        return 0;
    }
    // Sum and bonus each add at most 100 per slot, so the score lies within 0..100.
    return static_cast<int32_t>((sum + 100 * good) / (2 * count));
}

int32_t ScoreLayoutFit(int32_t a, int32_t b, int32_t layout, const int32_t *C, int32_t n, int32_t i,
                       int32_t j, int32_t *P, int32_t *pCount, int32_t position,
                       const int32_t *mergedCentres, int32_t hintCount) {
    // Floor -1 makes needed 0, so no early stop happens, every slot is scored and P is complete.
    return ScoreLayoutFitAbove(
        a, b, layout, C, n, i, j, P, pCount, position, mergedCentres, hintCount,
        LayoutFitCentresSorted(C, n, position, mergedCentres, hintCount), -1);
}

} // namespace lpr
