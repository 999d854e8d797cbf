/*
 * Fits plate layouts to a row of character boxes and picks one, writing that layout's slot boxes
 * to the caller. SegmentByLayouts turns each box into its centre and merges those centres with the
 * hint centres. For every offered layout with the requested row count, BestLayoutMapping scores
 * anchorings of its slots on those centres, and a layout that beats the threshold gets its slots
 * refined against the boxes. One-row plates then take the best-scoring layout, with layouts 1 and
 * 3 completed and checked against the blobs; two-row plates build an upper row over layout 2, 5 or
 * 7. Working memory comes from stack A and is released before returning.
 */
#include "engine/layout_fitting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/char_box_relations.h"
#include "engine/plate_layouts.h"
#include "engine/slot_search.h"

namespace lpr {

namespace {

// An upper row whose characters would start this far above the crop does not fit.
constexpr int32_t kUpperRowReach = -9;

// Working data of one fit, per layout.
struct Layout_Fits {
    // Indexed by layout number and zeroed before fitting, so a layout never fitted keeps score 0
    // and count 0.
    int32_t score[kLayoutCount];
    PlateRECT boxes[kLayoutCount][kMaxFitBoxes];
    int32_t count[kLayoutCount];
    int32_t map[kLayoutCount][kMaxLayoutSlots];
};

struct Anchor_Pair {
    int32_t a; // slots anchored (partial fits)
    int32_t b;
};

// Shifts boxes at .. *count - 1 one place right to open index at; the array needs room for *count
// + 1 boxes.
void InsertBox(PlateRECT *boxes, int32_t *count, int32_t at, const PlateRECT &box) {
    std::memmove(boxes + at + 1, boxes + at, sizeof(PlateRECT) * static_cast<size_t>(*count - at));
    boxes[at] = box;
    ++*count;
}

} // namespace

int32_t BestLayoutMapping(int32_t layout, int32_t position, const int32_t *C, int32_t n,
                          const int32_t *merged, int32_t hintCount, int32_t threshold,
                          int32_t *bestP) {
    const int32_t m = kPlateLayouts[layout].count;
    // best starts at the threshold, so only a fit scoring above it is kept; score stays 0 until
    // then, which tells callers that nothing fitted.
    int32_t best = threshold;
    int32_t score = 0;
    int32_t P[kMaxLayoutSlots];
    int32_t pCount = 0;
    // Computed once and shared by every anchoring tried below.
    const bool sorted = LayoutFitCentresSorted(C, n, position, merged, hintCount);
    auto consider = [&](int32_t a, int32_t b, int32_t i, int32_t j) {
        const int32_t s = ScoreLayoutFitAbove(a, b, layout, C, n, i, j, P, &pCount, position,
                                              merged, hintCount, sorted, best);
        if (s > best) {
            best = s;
            score = s;
            std::copy(P, P + pCount, bestP);
        }
    };
    // Full fits: i and j range over pairs of centres; with m = 7 slots and n = 8 boxes, i runs 0
    // to 3 and j from i + 3 to 7.
    for (int32_t i = 0; i <= n - m + 2; ++i) {
        for (int32_t j = i + m - 4; j <= n - 1; ++j) {
            consider(2, 2, i, j);
        }
    }
    // Partial anchorings are tried only when no full fit reached kGoodFullFitScore; because best
    // carries over, a partial fit replaces the full one only by scoring higher.
    if (score < kGoodFullFitScore) {
        constexpr Anchor_Pair partial[] = {{2, 3}, {3, 4}, {2, 4}};
        for (const Anchor_Pair &pair : partial) {
            // For pair (2, 3) on m = 7 slots, the scorer gets 3 and 4, i runs from 1 to n - 4, and
            // j starts at i + 1.
            for (int32_t i = std::max(pair.a - 1, 0); i <= n - m + pair.a + 1; ++i) {
                for (int32_t j = std::max(i + pair.b - pair.a - 1, i + 1); j <= n - 1; ++j) {
                    consider(pair.a + 1, m - pair.b, i, j);
                }
            }
        }
    }
    // 0 when no anchoring beat the threshold; bestP is then left as it was.
    return score;
}

namespace {

// Scores every anchoring of the layout; when one beats the threshold, the layout's score
// becomes that of its slots refined against the boxes.
void FitLayout(int32_t layout, int32_t position, const int32_t *C, int32_t n, const int32_t *merged,
               int32_t hintCount, const PlateRECT *boxes, int32_t threshold, int32_t plateWidth,
               Layout_Fits *fits) {
    int32_t bestP[kMaxLayoutSlots];
    // A layout that never maps keeps the zero score from the memset in SegmentByLayouts.
    if (BestLayoutMapping(layout, position, C, n, merged, hintCount, threshold, bestP) > 0) {
        fits->score[layout] = SearchSlotTemplate(layout, fits->boxes[layout], boxes, n,
                                                 fits->map[layout], &fits->count[layout], bestP,
                                                 kPlateLayouts[layout].count, plateWidth);
    }
}

// Layout 1 reads six characters and extrapolates the seventh to the right.
void AddSeventhBox(PlateRECT *boxes, int32_t *count) {
    const PlateRECT &last = boxes[5];
    // Copies the gap between slots 4 and 5 and the width of slot 5: with slot 4 ending at 50 and
    // slot 5 spanning 54 to 64, the seventh spans 68 to 78.
    const int32_t left = last.right + (last.left - boxes[4].right);
    boxes[6] = {Saturate16(left), last.top, Saturate16(left + (last.right - last.left)),
                last.bottom};
    *count = 7;
}

// Layout 3's first slot holds two letters: split it with a one-pixel gap.
void SplitFirstBox(PlateRECT *boxes, int32_t *count) {
    const PlateRECT first = boxes[0];
    // Left 10 and right 30 give half 10: the boxes become 10 to 19 and 21 to 30, with column 20
    // left out.
    const int32_t half = (first.right - first.left) / 2;
    boxes[0].right = Saturate16(first.left + half - 1);
    InsertBox(boxes, count, 1,
              {Saturate16(first.left + half + 1), first.top, first.right, first.bottom});
}

bool UpperRowOffImage(const PlateRECT &box, int32_t h) {
    // The upper row reaches about half a character height above this box; with top 2 and h 24, 2 -
    // 12 - 1 = -11 is below -9, so the row does not fit.
    return box.top - h / 2 - 1 < kUpperRowReach;
}

int16_t AtLeastZero(int64_t v) {
    return Saturate16(std::max<int64_t>(v, 0));
}

int32_t RoundedMean3(int32_t a, int32_t b, int32_t c) {
    // 10, 11 and 11 give 10.67, which rounds to 11.
    return static_cast<int32_t>((a + b + c) / 3.0 + 0.5);
}

// Builds the upper row in front of the lower one; false when it does not fit the crop.
bool BuildUpperRow(int32_t layout, PlateRECT *boxes, int32_t *count) {
    const PlateRECT *lower = boxes; // numbered as before the upper row goes in
    // The mean character height sizes the upper boxes and decides whether they fit.
    const int32_t h = MeanCharHeight(boxes, *count);
    PlateRECT upper[3]{};
    int32_t upperCount = 0;
    if (layout == 2) {
        // Layout 2: one upper box over each of lower boxes 2 and 3, sharing their columns and
        // reaching 54/95 of h up to the row just above them.
        if (UpperRowOffImage(lower[2], h) || UpperRowOffImage(lower[3], h)) {
            return false;
        }
        for (int32_t k = 0; k < 2; ++k) {
            const PlateRECT &below = lower[2 + k];
            upper[k] = {below.left, AtLeastZero(below.top - (54 * h) / 95), below.right,
                        Saturate16(below.top - 1)};
        }
        upperCount = 2;
    } else if (layout == 5) {
        if (UpperRowOffImage(lower[1], h) || UpperRowOffImage(lower[3], h)) {
            return false;
        }
        // Layout 5 places its upper boxes horizontally from the widths of lower boxes 1 and 3, in
        // 65ths and 130ths; w1 = 13 puts upper box 0 at lower[1].left + 1, 16 wide.
        const int32_t w1 = lower[1].right - lower[1].left + 1;
        const int32_t w3 = lower[3].right - lower[3].left + 1;
        const int32_t left0 = lower[1].left + (5 * w1 + 65) / 130;
        const int32_t right1 = lower[3].right - (5 * w3 - 65) / 130;
        const int32_t left1 = right1 - (160 * w3 - 65) / 130;
        upper[0] = {Saturate16(left0), 0, Saturate16(left0 + (80 * w1) / 65), 0};
        upper[1] = {Saturate16(left1), 0, Saturate16(right1), 0};
        for (int32_t k = 0; k < 2; ++k) {
            const PlateRECT *from = lower + 2 * k; // lower boxes 0..2, then 2..4
            const int32_t tt = RoundedMean3(from[0].top, from[1].top, from[2].top);
            const int32_t tb = RoundedMean3(from[0].bottom, from[1].bottom, from[2].bottom);
            // Heights scale by the lower row's height over 46: the top lies 28 units and the
            // bottom 50 units above the mean top and bottom, less 2 pixels more; tt 100 and tb 146
            // give f = 1, top 70 and bottom 94.
            const double f = (tb - tt) / 46.0;
            upper[k].top = AtLeastZero(tt - static_cast<int32_t>(28 * f + 0.5) - 2);
            upper[k].bottom = AtLeastZero(tb - static_cast<int32_t>(50 * f + 0.5) - 2);
        }
        // Both upper boxes must stay within the span from the lower row's first box to its fifth.
        if (upper[0].left < lower[0].left || lower[4].right <= upper[1].right) {
            return false;
        }
        upperCount = 2;
    } else if (layout == 7) {
        if (UpperRowOffImage(lower[1], h) || UpperRowOffImage(lower[3], h)) {
            return false;
        }
        const int32_t w1 = lower[1].right - lower[1].left + 1;
        const int32_t w2 = lower[2].right - lower[2].left + 1;
        // Layout 7: each upper box ends lift rows above a lower top and is half of h tall; h 40
        // gives lift 4. The second and third boxes are both 683/1000 of w2 wide and share one top
        // and bottom.
        const int32_t lift = (137 * h - 500) / 1000;
        const int32_t left0 = lower[1].left - (158 * w1 - 500) / 1000;
        const int32_t bottom0 = lower[1].top - lift;
        upper[0] = {Saturate16(left0), AtLeastZero(bottom0 - h / 2), Saturate16(left0 + w1),
                    Saturate16(bottom0)};
        const int32_t left1 = lower[2].right - (277 * w2 - 500) / 1000;
        const int32_t bottom1 = lower[2].top - lift;
        upper[1] = {Saturate16(left1), AtLeastZero(bottom1 - h / 2),
                    Saturate16(left1 + (683 * w2) / 1000), Saturate16(bottom1)};
        const int32_t left2 = lower[3].right - (515 * w2 - 500) / 1000;
        upper[2] = {Saturate16(left2), upper[1].top, Saturate16(left2 + (683 * w2) / 1000),
                    upper[1].bottom};
        upperCount = 3;
    } else {
        return false;
    }
    // Inserting at 0 from the last box to the first leaves the upper boxes in front, in their own
    // order; boxes needs room for them as well.
    for (int32_t k = upperCount - 1; k >= 0; --k) {
        InsertBox(boxes, count, 0, upper[k]);
    }
    return true;
}

int32_t CandidateHeight(const Pipeline_State &pipeline) {
    // Without a current candidate, the crop height is used.
    if (pipeline.currentCandidate == nullptr) {
        return pipeline.cropHeight;
    }
    return pipeline.currentCandidate->bottom - pipeline.currentCandidate->top;
}

// The offered one-row layout with the highest score (the first on ties), skipping the
// layouts that need a special-slot check when asked to; -1 when none is offered.
int32_t BestOneRowLayout(const Layout_List &list, const Layout_Fits &fits, bool plainOnly) {
    int32_t chosen = -1;
    for (int32_t p = 0; p < list.count; ++p) {
        const int32_t k = list.layouts[p];
        if (kPlateLayouts[k].rows != 1 || (plainOnly && (k == 1 || k == 3 || k == 4))) {
            continue;
        }
        if (chosen < 0 || fits.score[k] > fits.score[chosen]) {
            chosen = k;
        }
    }
    return chosen;
}

int32_t ChooseOneRow(const Layout_List &list, Layout_Fits *fits, const PlateRECT *boxes,
                     PlateRECT *blobs, int32_t blobCount, int32_t threshold,
                     int32_t candidateHeight) {
    int32_t b = BestOneRowLayout(list, *fits, false);
    if (b < 0) {
        return -1;
    }
    PlateRECT *slots = fits->boxes[b];
    int32_t &count = fits->count[b];
    // Layouts 1 and 3 are refined, completed (with a seventh box, or with the first box split in
    // two) and checked against the blobs only when they reach the threshold.
    if ((b == 1 || b == 3) && fits->score[b] >= threshold) {
        FitCharLines(slots, count, boxes, fits->map[b], b, candidateHeight);
        int32_t checkedBlobs = blobCount;
        if (b == 1) {
            AddSeventhBox(slots, &count);
            // The extra box joins the blobs only while there is room; it is written at
            // blobs[blobCount] in the caller's array and sorted with the rest, but the caller's
            // count is unchanged.
            if (blobCount < kMaxBlobsWithExtraBox) {
                blobs[blobCount] = slots[6];
                checkedBlobs = blobCount + 1;
                SortByLeft(blobs, checkedBlobs);
            }
        } else {
            SplitFirstBox(slots, &count);
        }
        if (!CheckSpecialSlots(blobs, checkedBlobs, slots, b)) {
            // On a failed check, the best layout other than 1, 3 and 4 is taken with its slots as
            // SearchSlotTemplate left them, without FitCharLines; the result may be -1.
            b = BestOneRowLayout(list, *fits, true);
        }
    } else if (fits->score[b] >= threshold) {
        FitCharLines(slots, count, boxes, fits->map[b], b, candidateHeight);
    }
    return b;
}

int32_t ChooseTwoRow(Layout_Fits *fits, const PlateRECT *blobs, int32_t blobCount,
                     int32_t threshold) {
    int32_t b = -1;
    // Each of 2, 5 and 7 that passes replaces the one before, so the last to pass is chosen, not
    // the highest-scoring.
    for (const int32_t k : {2, 5, 7}) {
        // A fit that did not fill every slot of the layout has no complete lower row to build on.
        if (fits->score[k] < threshold || fits->count[k] != kPlateLayouts[k].count) {
            continue;
        }
        if (!BuildUpperRow(k, fits->boxes[k], &fits->count[k]) ||
            !CheckSpecialSlots(blobs, blobCount, fits->boxes[k], k)) {
            // Zeroing the score marks the layout as failed.
            fits->score[k] = 0;
            continue;
        }
        b = k;
    }
    return b;
}

} // namespace

int32_t SegmentByLayouts(const PlateRECT *boxes, int32_t n, PlateRECT *out, int32_t *outCount,
                         int32_t mode, PlateRECT *blobs, int32_t blobCount,
                         Engine_Settings *settings, const int32_t (*hints)[2], int32_t hintCount) {
    Pipeline_State &pipeline = *settings->pipeline;
    Plate_Detail &detail = pipeline.attemptDetail;
    // With no boxes nothing is written, out and *outCount included.
    if (n <= 0) {
        return 0;
    }
    // Hints are ignored without an array, and a negative count is taken as none.
    hintCount = hints == nullptr ? 0 : std::max(hintCount, 0);
    Layout_List list{};
    ListLayoutsForType(detail.colourClass, &list, *settings);

    Work_Arena *arena = &settings->arena;
    auto *fits = static_cast<Layout_Fits *>(ArenaAllocA(sizeof(Layout_Fits), arena));
    auto *C = static_cast<int32_t *>(ArenaAllocA(4 * n, arena));
    // Room for the box centres and the hint centres together.
    auto *merged = static_cast<int32_t *>(ArenaAllocA(4 * (n + hintCount), arena));
    if (fits == nullptr || C == nullptr || merged == nullptr) {
        ArenaReleaseA(fits, arena);
        return 0;
    }
    std::memset(fits, 0, sizeof(Layout_Fits));
    for (int32_t k = 0; k < n; ++k) {
        // Centres round up: left 10 and right 19 give 15.
        C[k] = (boxes[k].left + boxes[k].right + 1) / 2;
    }
    MergeHintCentres(C, n, hints, hintCount, merged);
    const int32_t threshold = settings->layoutScoreThreshold;
    for (int32_t p = 0; p < list.count; ++p) {
        const int32_t k = list.layouts[p];
        // Only layouts with as many rows as mode and no more slots than boxes are fitted; p, the
        // layout's place in the offered list, goes to the scoring.
        if (kPlateLayouts[k].rows == mode && kPlateLayouts[k].count <= n) {
            FitLayout(k, p, C, n, merged, hintCount, boxes, threshold, pipeline.cropWidth, fits);
        }
    }
    // Any mode other than 1 takes the two-row path.
    const int32_t b = mode == 1 ? ChooseOneRow(list, fits, boxes, blobs, blobCount, threshold,
                                               CandidateHeight(pipeline))
                                : ChooseTwoRow(fits, blobs, blobCount, threshold);
    // When no layout is chosen, out, *outCount and the detail are left as they were; the function
    // returns 0 in either case.
    if (b >= 0) {
        detail.fitScore = static_cast<float>(fits->score[b]);
        detail.layout = b;
        detail.rows = mode == 1 ? 1 : 2;
        *outCount = fits->count[b];
        std::copy(fits->boxes[b], fits->boxes[b] + fits->count[b], out);
    }
    ArenaReleaseA(fits, arena);
    return 0;
}

} // namespace lpr
