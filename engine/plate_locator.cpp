/*
 * Finds plate candidates in the current pass's bit image and returns the best ones. LocatePlates
 * labels connected components and turns each one into a one-component candidate. It then merges
 * chains of characters, drops over-wide boxes, absorbs background, assigns colour classes and
 * merges two-row plates. The survivors are filtered and scored, ranked, given crowding penalties
 * and ranked again. Only the candidates that are returned get their final colour by brightness, a
 * right-hand extension and column-wise edge refinement before being copied out. All scratch memory
 * comes from the settings' work arena, and the parameters from MakeLocatorParams are shared by
 * every stage.
 */
#include "engine/plate_locator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/bit_components.h"
#include "engine/candidate_basics.h"
#include "engine/candidate_colours.h"
#include "engine/candidate_order.h"
#include "engine/colour_analysis.h"
#include "engine/plate_colour.h"
#include "engine/plate_locator_steps.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace {

// Capacity of the component buffer; the labeller receives it in n and writes back how many
// components it found.
constexpr int32_t kMaxComponents = 30000;
// Refinement windows wider than this many columns are left unrefined.
constexpr int32_t kRefineWindowLimit = 300;
// Margin distance given to columns met before any measured one; it is large enough to stop the
// edge walk there.
constexpr int32_t kNoDistance = 1000000;

bool IsYellowOrGreen(int32_t colourClass) {
    return colourClass == kPlateColourYellow || colourClass == kPlateColourGreen;
}

// Own and other mean colour of one column, as squared distances to the candidate's
// colours; 0 where too few pixels of a kind were seen.
struct Column_Distances {
    int32_t *ownCount;
    int32_t *own;
    int32_t *other;
};

// Each column x in [x0, x1) splits rows [rowTop, rowBottom) by whether the pixel's bit equals the
// candidate's polarity. Own pixels are compared with colour 1 and the others with colour 2, and
// the results are stored at x - x0.
void MeasureColumns(const Plate_Area &c, const Engine_Settings &settings, int32_t x0, int32_t x1,
                    int32_t rowTop, int32_t rowBottom, Column_Distances d) {
    const Pipeline_State &p = *settings.pipeline;
    const Source_View source = MakeSourceView(settings);
    const uint8_t *bits = CurrentBitImage(p);
    const int32_t rowBytes = BitRowBytes(p.greyWidth);
    const int32_t rows = rowBottom - rowTop;
    int32_t samples[3];
    for (int32_t x = x0; x < x1; ++x) {
        uint64_t ownSum[3] = {0, 0, 0};
        uint64_t otherSum[3] = {0, 0, 0};
        int32_t ownCount = 0;
        for (int32_t y = rowTop; y < rowBottom; ++y) {
            ReadSourceSamples(source, x, y, samples);
            const bool own = BitAt(bits + static_cast<int64_t>(y) * rowBytes, x) == c.polarity;
            uint64_t *sum = own ? ownSum : otherSum;
            for (int32_t k = 0; k < 3; ++k)
                sum[k] += static_cast<uint64_t>(samples[k]);
            ownCount += own ? 1 : 0;
        }
        const int32_t otherCount = rows - ownCount;
        const auto meanDistance = [&](const uint64_t *sum, int32_t count, const uint8_t *ref) {
            uint8_t mean[3];
            for (int32_t k = 0; k < 3; ++k)
                mean[k] = static_cast<uint8_t>(std::min<uint64_t>(sum[k] / count, 255));
            if (settings.pixelLayout == kPixelLayoutYUV)
                YuvToRgb(mean[0], mean[1], mean[2], &mean[0], &mean[1], &mean[2]);
            return SquaredDistance(mean, ref);
        };
        const int32_t i = x - x0;
        d.ownCount[i] = ownCount;
        // More than a tenth of the rows must be of a kind, so 20 rows need 3 pixels; otherwise the
        // column records 0.
        d.own[i] = ownCount > rows / 10 ? meanDistance(ownSum, ownCount, c.colour1) : 0;
        d.other[i] = otherCount > rows / 10 ? meanDistance(otherSum, otherCount, c.colour2) : 0;
    }
}

// A zero distance in a margin takes the last non-zero one met walking away from the plate.
void FillMargin(int32_t *distance, int32_t from, int32_t to, int32_t step) {
    // Both calls start at the window's outer edge and move toward the plate, so zeros met before
    // any measured column become kNoDistance.
    int32_t last = kNoDistance;
    for (int32_t i = from; i != to; i += step) {
        if (distance[i] == 0)
            distance[i] = last;
        else
            last = distance[i];
    }
}

} // namespace

bool CandidateColourClose(const Plate_Area &a, const Plate_Area &b) {
    int32_t d1, d2;
    // With opposite polarities the colours are compared crosswise, and one close pair is enough.
    if (a.polarity == b.polarity) {
        d1 = SquaredDistance(a.colour1, b.colour1);
        d2 = SquaredDistance(a.colour2, b.colour2);
    } else {
        d1 = SquaredDistance(a.colour1, b.colour2);
        d2 = SquaredDistance(a.colour2, b.colour1);
    }
    return d1 < kColourCloseLimit || d2 < kColourCloseLimit;
}

bool CompareCandidateLeft(const Plate_Area &a, const Plate_Area &b) {
    return a.left < b.left;
}

bool CompareCandidateScore(const Plate_Area &a, const Plate_Area &b) {
    return a.score < b.score;
}

int32_t ExtendCandidateRight(Plate_Area *candidate, int32_t width, int32_t /*height*/) {
    // Only one-row candidates grow, by half their height and clamped to the last column, so height
    // 20 adds 10; the result is always 0.
    if (candidate->twoRow == 0)
        candidate->right = std::min(candidate->right + Height(*candidate) / 2, width - 1);
    return 0;
}

Locator_Params MakeLocatorParams(int32_t minW, int32_t maxW, const Engine_Settings &settings) {
    Locator_Params p;
    p.minW = minW;
    p.maxW = maxW;
    p.rowStep = settings.rowStep == 2 ? 2 : 1;
    // Heights follow from widths: minW 100 and maxW 300 give minH 10 and maxH 100. Aspects are ten
    // times width over height.
    p.minH = minW / 10;
    p.maxH = maxW / 3;
    p.aspect = 35;
    p.aspect2 = 20;
    // A row step of 2 halves the height limits and doubles the aspects, giving 5, 50, 70 and 40
    // for the example above.
    if (p.rowStep == 2) {
        p.minH /= 2;
        p.maxH /= 2;
        p.aspect *= 2;
        p.aspect2 *= 2;
    }
    // Two-row handling is on when layout 2, 5 or 7 is enabled.
    p.twoRowLayouts =
        settings.layout2Enable != 0 || settings.layout5Enable != 0 || settings.layout7Enable != 0;
    return p;
}

Plate_Area CandidateFromBox(const VX_RECT &box, uint8_t polarity) {
    Plate_Area c{};
    c.left = box.left;
    c.top = box.top;
    c.right = box.right;
    c.bottom = box.bottom;
    c.componentCount = 1;
    c.polarity = polarity;
    c.rightEndBox = box;
    c.leftEndBox = box;
    return c;
}

void ShapeFilter(Plate_Area *candidates, int32_t n, int32_t aspect) {
    // Only marks candidates and leaves them in the array: aspect 35 gives limit 59.5, so a 120 by
    // 20 box (ratio 60) is removed.
    const double limit = 1.7 * aspect;
    for (int32_t k = 0; k < n; ++k) {
        Plate_Area &c = candidates[k];
        const double ratio = 10.0 * (c.right - c.left + 1) / (c.bottom - c.top + 1);
        if (ratio > limit)
            c.removed = 1;
    }
}

void AssignCandidateColours(Plate_Area *candidates, int32_t n, Engine_Settings *settings) {
    // The backgrounds of the candidates that absorbed nothing are measured together, as
    // the colour class would measure each. A candidate still of one component has the
    // rectangle it was made with, whose other pixels are in its colour 2 already.
    Work_Arena *arena = &settings->arena;
    // One flag per candidate, with at least one byte even when n is 0.
    auto *measure = static_cast<uint8_t *>(ArenaAllocB(std::max(n, 1), arena));
    if (measure != nullptr) {
        for (int32_t k = 0; k < n; ++k) {
            const Plate_Area &c = candidates[k];
            measure[k] = c.removed == 0 && c.oppositeCount == 0 && c.componentCount > 1 ? 1 : 0;
        }
        // Measures colour 2 of every flagged candidate in one pass.
        CandidateMeanColoursMany(candidates, n, measure, 0, &Plate_Area::colour2, settings);
        ArenaReleaseB(measure, arena);
    }
    // The class depends on the two colours alone: a candidate of the same two colours as
    // the one classified last takes its class (pictures of few colours repeat them).
    uint8_t lastColours[6] = {};
    int32_t lastClass = -1;
    for (int32_t k = 0; k < n; ++k) {
        Plate_Area &c = candidates[k];
        if (c.removed != 0)
            continue;
        // A successful allocation means colour 2 was measured jointly; the pointer is only tested,
        // not read. Otherwise each candidate is classified alone and measures its own colour 2.
        if (measure != nullptr) {
            uint8_t colours[6];
            std::copy(c.colour1, c.colour1 + 3, colours);
            std::copy(c.colour2, c.colour2 + 3, colours + 3);
            if (lastClass >= 0 && std::equal(colours, colours + 6, lastColours)) {
                c.colourClass = lastClass;
            } else {
                lastClass = ClassifyCandidateColours(&c);
                std::copy(colours, colours + 6, lastColours);
            }
        } else {
            CandidatePlateColour(&c, settings);
        }
        // Green plates are offered layout 7 besides layout 0, so without it a green plate is
        // treated as blue.
        if (settings->layout7Enable == 0 && c.colourClass == kPlateColourGreen)
            c.colourClass = kPlateColourBlue;
    }
}

int32_t FilterCandidates(Plate_Area *c, int32_t n, const Locator_Params &params) {
    int32_t active = n;
    // Swaps each dropped candidate with the last active one and tests the swapped-in one at the
    // same index; the order is not kept.
    const auto compact = [&](auto drop) {
        int32_t k = 0;
        while (k < active) {
            if (drop(c[k]))
                std::swap(c[k], c[--active]);
            else
                ++k;
        }
    };
    compact([&](const Plate_Area &a) {
        const int32_t w = Width(a);
        // With minW 100 and maxW 300, widths below 75 or above 450 are dropped, as are heights
        // below 2 minH.
        return a.removed != 0 || w < 3 * params.minW / 4 || w > 3 * params.maxW / 2 ||
               Height(a) < 2 * params.minH;
    });
    compact([](const Plate_Area &a) {
        const int32_t most = std::max(a.componentCount, a.oppositeCount);
        // Keeps candidates with more than three components of either polarity, or exactly three
        // when two-row.
        return !(most > 3 || (most == 3 && a.twoRow != 0));
    });
    return active;
}

void MakeAllTwoRow(Plate_Area *candidates, int32_t active) {
    for (int32_t k = 0; k < active; ++k) {
        Plate_Area &c = candidates[k];
        if (c.twoRow != 0)
            continue;
        c.twoRow = 1;
        // Height 20 raises the top by 15, not past row 0, and every such candidate is classed
        // yellow.
        c.top = std::max(c.top - 3 * Height(c) / 4, 0);
        c.colourClass = kPlateColourYellow;
    }
}

void ScoreCandidates(Plate_Area *candidates, int32_t active, const Locator_Params &params,
                     const Engine_Settings &settings) {
    const bool loose = settings.looseColourOption != 0;
    for (int32_t k = 0; k < active; ++k) {
        Plate_Area &c = candidates[k];
        const int32_t c0 = c.colourClass;
        const int32_t w = Width(c);
        const int32_t h = Height(c);
        const bool twoRow = c.twoRow != 0;
        const int32_t aspect = twoRow ? params.aspect2 : params.aspect;
        const int32_t ideal = twoRow ? 6 : 7;
        const double ratio = h == 0 ? 0.0 : 10.0 * w / h;
        // Aspect deviation in tenths: width 140 and height 20 give ratio 70 and off 35 against
        // aspect 35. Adding 3.5 to a score of 0 truncates to 3.
        const int32_t off = std::abs(static_cast<int32_t>(std::trunc(ratio - aspect)));
        c.score = static_cast<int32_t>(std::trunc(c.score + off / 10.0));
        // Component counts are compared with 7 for one row and 6 for two, and the opposite count
        // is used when it is closer: 5 own and 8 opposite add 1.
        const int32_t ownOff = std::abs(c.componentCount - ideal);
        c.score +=
            c.oppositeCount == 0 ? ownOff : std::min(ownOff, std::abs(c.oppositeCount - ideal));
        // Loose mode replaces the class, while the tests below still see the original c0.
        if (loose && c0 == kPlateColourWhite)
            c.colourClass = kPlateColourYellow;
        if (loose && c0 == kPlateColourBlack)
            c.colourClass = kPlateColourBlue;
        if (c0 == kPlateColourUndetermined)
            c.score += 3;
        if (!params.twoRowLayouts)
            continue;
        if (IsYellowOrGreen(c.colourClass)) {
            // The integer ratio is compared with both aspects: aspect 35, aspect2 20 and ratio 25
            // give a one-row distance of |trunc(25 - 31.5)| = 6 and a two-row distance of 5, so
            // the candidate becomes two-row.
            const int32_t a = h == 0 ? 0 : 10 * w / h;
            const int32_t oneRowOff =
                std::abs(static_cast<int32_t>(std::trunc(a - 0.9 * params.aspect)));
            if (std::abs(a - params.aspect2) < oneRowOff)
                c.twoRow = 1;
        }
        if (c.twoRow != 0) {
            // Two-row plates lose 3 when yellow or green and gain 6 otherwise, then become yellow
            // unless they were white or green before.
            c.score += IsYellowOrGreen(c.colourClass) ? -3 : 6;
            if (c0 != kPlateColourWhite && c0 != kPlateColourGreen)
                c.colourClass = kPlateColourYellow;
        }
    }
}

void RefineCandidateBounds(Plate_Area *candidate, Engine_Settings *settings) {
    Plate_Area &c = *candidate;
    const Pipeline_State &p = *settings->pipeline;
    const int32_t w = p.greyWidth;
    const int32_t h = Height(c);
    // The search margin on each side is the height, at most 50 columns; for white plates both
    // sides come to min(3 h, 50).
    const int32_t m = std::min(h, 50);
    int32_t x0 = c.left - m;
    int32_t x1 = c.right + m;
    if (c.colourClass == kPlateColourWhite) {
        x0 = c.left - std::min(3 * h, 50);
        x1 = c.right + std::min(3 * m, 50);
    }
    x0 = std::max(x0, 0);
    if (x1 >= w)
        x1 = w - 1;
    // Skipped when the window is empty or wider than kRefineWindowLimit.
    if (x1 - x0 > kRefineWindowLimit || x1 <= x0)
        return;
    // A tenth of the height is left out at the top and at the bottom.
    const int32_t rowTop = std::max(c.top + h / 10, 0);
    const int32_t rowBottom = std::min(c.bottom - h / 10, p.greyHeight);
    if (rowBottom <= rowTop)
        return;
    // The candidate's own columns lie inside the window.
    const int32_t left = std::clamp(c.left, x0, x1);
    const int32_t right = std::clamp(c.right, x0, x1);

    const int32_t columns = x1 - x0;
    // Three int32 arrays of `columns` entries each: own counts, own distances and other distances.
    auto *block = static_cast<int32_t *>(ArenaAllocA(3 * columns * 4, &settings->arena));
    if (block == nullptr)
        return;
    std::memset(block, 0, static_cast<size_t>(3 * columns) * 4);
    const Column_Distances d{block, block + columns, block + 2 * columns};
    MeasureColumns(c, *settings, x0, x1, rowTop, rowBottom, d);

    int64_t total = 0;
    int64_t counted = 0;
    // Mean of the non-zero distances over the candidate's columns [left, right). The limit is
    // eight times that, so mean 500 gives 4000. When nothing was measured the limit is 0, which
    // lets no margin column fit.
    for (int32_t x = left; x < right; ++x) {
        const int32_t i = x - x0;
        for (const int32_t v : {d.own[i], d.other[i]}) {
            if (v != 0) {
                total += v;
                ++counted;
            }
        }
    }
    const int64_t limit = 8 * (counted == 0 ? 0 : total / counted);

    // Only the margins are filled; the candidate's own columns keep their zeros.
    FillMargin(d.own, 0, left - x0, 1);
    FillMargin(d.other, 0, left - x0, 1);
    FillMargin(d.own, columns - 1, right - x0 - 1, -1);
    FillMargin(d.other, columns - 1, right - x0 - 1, -1);

    const auto fits = [&](int32_t x) {
        const int32_t i = x - x0;
        return static_cast<int64_t>(d.own[i]) + d.other[i] <= limit;
    };
    // Walks outward while a column's two distances stay within the limit. Each walk stops at the
    // first failing column, or one past the window, and that column becomes the new edge, clamped
    // to the image.
    int32_t newLeft = left - 1;
    while (newLeft >= x0 && fits(newLeft))
        --newLeft;
    int32_t newRight = right;
    while (newRight < x1 && fits(newRight))
        ++newRight;
    c.left = std::max(newLeft, 0);
    c.right = std::min(newRight, w - 1);

    ArenaReleaseA(block, &settings->arena);
}

int32_t LocatePlates(int32_t minW, int32_t maxW, Plate_Area *candidates, int32_t *count,
                     const VX_RECT *region, Engine_Settings *settings) {
    Pipeline_State &p = *settings->pipeline;
    Work_Arena *arena = &settings->arena;
    // count carries the output capacity in and the number returned out.
    const int32_t capacity = *count;
    *count = 0;
    if (p.plateFound != nullptr)
        *p.plateFound = 0;
    const Locator_Params params = MakeLocatorParams(minW, maxW, *settings);
    // Without a region the whole grey image is searched.
    const VX_RECT roi = region != nullptr ? *region : VX_RECT{0, 0, p.greyWidth, p.greyHeight};

    // 1. Components of the current pass's bit image.
    auto *components = static_cast<Edge_Component *>(
        ArenaAllocB(kMaxComponents * static_cast<int32_t>(sizeof(Edge_Component)), arena));
    if (components == nullptr)
        return 0;
    int32_t n = kMaxComponents;
    // n enters as the buffer's capacity and leaves as the component count, and the buffer is then
    // shrunk to fit.
    LabelBitComponents(params.minH, params.maxH, 1, maxW / 6, roi, components, &n, settings);
    ArenaResizeB(components, n * static_cast<int32_t>(sizeof(Edge_Component)), arena);

    // 2. One candidate per component, coloured by its own pixels and by the others.
    auto *c =
        static_cast<Plate_Area *>(ArenaAllocB(n * static_cast<int32_t>(sizeof(Plate_Area)), arena));
    // With nothing found or no memory, the component buffer is released and no candidate is
    // returned.
    if (c == nullptr || n == 0) {
        ArenaReleaseB(components, arena);
        return 0;
    }
    for (int32_t k = 0; k < n; ++k) {
        const Edge_Component &e = components[k];
        c[k] = CandidateFromBox(VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity);
    }
    CandidateOwnAndOtherColours(c, n, settings);

    // 3 - 7. Chains of characters, the shape filter, the plate background, the filter again.
    SortCandidates(c, n, false, arena);
    ChainMerge(c, n, params.rowStep, arena);
    ShapeFilter(c, n, params.aspect);
    AbsorbBackground(c, n, params.rowStep, arena);
    ShapeFilter(c, n, params.aspect);

    // 8 - 9. Colour classes, then the rows of two-row plates.
    AssignCandidateColours(c, n, settings);
    // Two-row merging is skipped when every candidate is made two-row later, or when no two-row
    // layout is enabled.
    if (settings->allTwoRowOption == 0 && params.twoRowLayouts)
        TwoRowMerge(c, n, params, settings, arena);

    // 10 - 13. Filters and scores.
    int32_t active = FilterCandidates(c, n, params);
    // The all-two-row option acts after filtering, so only survivors are changed.
    if (settings->allTwoRowOption != 0)
        MakeAllTwoRow(c, active);
    ScoreCandidates(c, active, params, *settings);
    // With no survivors the function returns with count 0.
    if (active == 0) {
        ArenaReleaseB(components, arena);
        return 0;
    }

    // 15 - 17. Rank, with crowded candidates pushed back.
    SortCandidates(c, active, true, arena);
    // Crowding penalties change scores, so the candidates are sorted again.
    AddCrowdingPenalty(c, active, n, arena);
    SortCandidates(c, active, true, arena);
    // Only the first capacity candidates are finished, and plateFound records whether there were
    // any.
    const int32_t returned = std::min(active, capacity);
    if (p.plateFound != nullptr)
        *p.plateFound = returned > 0 ? 1 : 0;

    // 18 - 19. Final colour by brightness, edges refined, copied out.
    for (int32_t k = 0; k < returned; ++k) {
        // These steps run only on returned candidates and in this order, so refinement searches
        // around the extended right edge.
        CandidatePolarityCentral(&c[k], settings);
        ExtendCandidateRight(&c[k], p.greyWidth, p.greyHeight);
        RefineCandidateBounds(&c[k], settings);
        candidates[k] = c[k];
    }
    *count = returned;
    ArenaReleaseB(components, arena);
    return 0;
}

} // namespace lpr
