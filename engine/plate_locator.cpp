#include "engine/plate_locator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/bit_components.h"
#include "engine/candidate_colours.h"
#include "engine/candidate_order.h"
#include "engine/colour_analysis.h"
#include "engine/end_box_index.h"
#include "engine/first_above_index.h"
#include "engine/order_by_key.h"
#include "engine/plate_colour.h"
#include "engine/plate_locator_steps.h"
#include "engine/row_overlap_index.h"
#include "engine/scan_end_index.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace {

constexpr int32_t kMaxComponents = 30000;
constexpr int32_t kReddishMargin = 21;
constexpr int32_t kColourCloseLimit = 2001;
constexpr int32_t kRefineWindowLimit = 300;
constexpr int32_t kNoDistance = 1000000;

int32_t Height(const Plate_Area &c) {
    return c.bottom - c.top;
}

int32_t Width(const Plate_Area &c) {
    return c.right - c.left;
}

VX_RECT RectOf(const Plate_Area &c) {
    return VX_RECT{c.left, c.top, c.right, c.bottom};
}

int32_t SquaredDistance(const uint8_t *a, const uint8_t *b) {
    int32_t d = 0;
    for (int32_t k = 0; k < 3; ++k)
        d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

bool IsYellowOrGreen(int32_t colourClass) {
    return colourClass == kPlateColourYellow || colourClass == kPlateColourGreen;
}

// Integer mean of two colours by weight; black when the weights sum to 0.
void WeightedColour(const uint8_t *a, int32_t wa, const uint8_t *b, int32_t wb, uint8_t *out) {
    const int32_t total = wa + wb;
    for (int32_t k = 0; k < 3; ++k)
        out[k] = total == 0 ? 0 : static_cast<uint8_t>((a[k] * wa + b[k] * wb) / total);
}

void Unite(Plate_Area &into, const Plate_Area &other) {
    into.left = std::min(into.left, other.left);
    into.top = std::min(into.top, other.top);
    into.right = std::max(into.right, other.right);
    into.bottom = std::max(into.bottom, other.bottom);
}

bool SortedByLeft(const Plate_Area *c, int32_t n) {
    for (int32_t k = 1; k < n; ++k) {
        if (c[k].left < c[k - 1].left)
            return false;
    }
    return true;
}

// The shared scan of the chain merge and the absorption: for each pair of candidates that
// are not removed, j after i, with j close right of i; the scan for i ends at the first
// j too far right whose height fits i's.
template <typename Join> bool PlainSweep(Plate_Area *c, int32_t n, int32_t rowStep, Join join) {
    bool joined = false;
    for (int32_t i = 0; i < n; ++i) {
        if (c[i].removed != 0)
            continue;
        for (int32_t j = i + 1; j < n; ++j) {
            if (c[j].removed != 0)
                continue;
            bool misfit = false;
            if (!BoxesAdjacent(RectOf(c[i]), RectOf(c[j]), rowStep, &misfit)) {
                if (!misfit)
                    break;
            } else if (join(c[i], c[j])) {
                c[j].removed = 1;
                joined = true;
            }
        }
    }
    return joined;
}

// How many candidates the indexed scan looks at one by one before it asks the indexes:
// most scans end within a few steps, sooner than the indexes answer.
constexpr int32_t kPlainSteps = 8;

// The same scan for candidates sorted by left edge, looking only at what can change its
// course. While i keeps its shape, the scan runs up to the first j that ends it (found
// among the heights that fit i's); every j before that is adjacent to i or of a height
// that does not fit, and both joins need the rows of i and j to meet (aligned end boxes,
// or a vertical overlap of at least 5 rows), so only the candidates whose rows meet i's
// are tried there. After a join i has grown, and the scan goes on from the joined j with
// the new shape. The joins and the places where the scan ends are those of the plain scan.
template <typename Join>
bool IndexedSweep(Plate_Area *c, int32_t n, int32_t rowStep, Row_Overlap_Index &rows,
                  Scan_End_Index &ends, Join join, bool (*joinsAny)(const Plate_Area &)) {
    Row_Overlap_Index::Walk walk;
    bool joined = false;
    const auto joinPair = [&](int32_t i, int32_t j) {
        if (!join(c[i], c[j]))
            return false;
        c[j].removed = 1;
        rows.Remove(j);
        ends.Remove(j);
        joined = true;
        return true;
    };
    for (int32_t i = 0; i < n; ++i) {
        // A scan that can join nothing changes nothing.
        if (c[i].removed != 0 || (joinsAny != nullptr && !joinsAny(c[i])))
            continue;
        int32_t from = i + 1;
        while (from < n) {
            // The first few candidates as the plain scan looks at them.
            int32_t steps = 0;
            bool ended = false;
            bool grew = false;
            for (; from < n && steps < kPlainSteps; ++from) {
                if (c[from].removed != 0)
                    continue;
                ++steps;
                bool misfit = false;
                if (!BoxesAdjacent(RectOf(c[i]), RectOf(c[from]), rowStep, &misfit)) {
                    if (!misfit) {
                        ended = true;
                        break;
                    }
                } else if (joinPair(i, from)) {
                    grew = true;
                    ++from;
                    break;
                }
            }
            if (ended || from >= n)
                break;
            if (grew)
                continue;
            const int32_t end = ends.FirstEnd(from, Height(c[i]), c[i].right, rowStep);
            rows.StartWalk(from, end - 1, c[i].top, c[i].bottom, &walk);
            int32_t joinedAt = -1;
            for (int32_t j; (j = rows.Next(&walk)) >= 0;) {
                bool misfit = false;
                if (c[j].removed == 0 &&
                    BoxesAdjacent(RectOf(c[i]), RectOf(c[j]), rowStep, &misfit) && joinPair(i, j)) {
                    joinedAt = j;
                    break;
                }
            }
            if (joinedAt < 0)
                break;
            from = joinedAt + 1;
        }
    }
    return joined;
}

// With an arena and candidates sorted by left edge, the indexed scan; else the plain one.
// joinsAny (when given) tells the candidates that may join some other candidate as i, and
// joinable the ones that may be joined into another as j, as the join's own rules decide
// for the whole sweep.
template <typename Join>
bool SweepAdjacentPairs(Plate_Area *c, int32_t n, int32_t rowStep, Work_Arena *arena, Join join,
                        bool (*joinsAny)(const Plate_Area &) = nullptr,
                        bool (*joinable)(const Plate_Area &) = nullptr) {
    if (arena == nullptr || !SortedByLeft(c, n))
        return PlainSweep(c, n, rowStep, join);
    Row_Overlap_Index rows;
    if (!rows.Build(c, n, arena, joinable))
        return PlainSweep(c, n, rowStep, join);
    Scan_End_Index ends;
    if (!ends.Build(c, n, arena)) {
        rows.Release(arena);
        return PlainSweep(c, n, rowStep, join);
    }
    const bool joined = IndexedSweep(c, n, rowStep, rows, ends, join, joinsAny);
    ends.Release(arena);
    rows.Release(arena);
    return joined;
}

// Whether the chain merge joins j into i, and the join itself.
bool ChainJoins(const Plate_Area &i, const Plate_Area &j, int32_t rowStep) {
    return SameCandidateColour(i, j) && CandidatesAligned(i, j, rowStep);
}

void ChainJoin(Plate_Area &i, const Plate_Area &j) {
    WeightedColour(i.colour1, i.componentCount, j.colour1, j.componentCount, i.colour1);
    Unite(i, j);
    i.componentCount += j.componentCount;
    if (j.rightEndBox.right > i.rightEndBox.right)
        i.rightEndBox = j.rightEndBox;
    if (j.leftEndBox.left < i.leftEndBox.left)
        i.leftEndBox = j.leftEndBox;
}

// One sweep of the chain merge over candidates sorted by left edge, looking only at what
// can change its course. Of the candidates after i, only one that is adjacent to i and
// joins it changes anything; it must have the same polarity, an end box whose top lies
// within a quarter of the height of one of i's end boxes from that box's top, and a left
// edge no further right than the gap allowed to the tallest box. The first such one is j;
// the plain scan reaches it unless a candidate before it ends the scan (too far right,
// height fitting), which the scan-end index tells. Then j is joined, i has grown, and the
// search goes on after j. Returns false when the indexes do not fit in the arena.
bool IndexedChainSweep(Plate_Area *c, int32_t n, int32_t rowStep, Work_Arena *arena, bool *joined) {
    Scan_End_Index ends;
    if (!ends.Build(c, n, arena))
        return false;
    End_Box_Index boxes;
    if (!boxes.Build(c, n, arena)) {
        ends.Release(arena);
        return false;
    }
    *joined = false;
    for (int32_t i = 0; i < n; ++i) {
        if (c[i].removed != 0)
            continue;
        int32_t from = i + 1;
        while (from < n) {
            Plate_Area &a = c[i];
            const int32_t h = Height(a);
            const int32_t to =
                ends.FirstLeftBeyond(
                    from, int64_t{a.right} + int64_t{2} * ((h + ends.MaxHeight()) / 2) * rowStep) -
                1;
            if (to < from)
                break;
            const VX_RECT *own[2] = {&a.leftEndBox, &a.rightEndBox};
            int32_t spans[2][2];
            for (int32_t e = 0; e < 2; ++e) {
                const int32_t quarter = (own[e]->bottom - own[e]->top) / 4;
                spans[e][0] = own[e]->top - quarter;
                spans[e][1] = own[e]->top + quarter;
            }
            const int32_t found = boxes.FirstAccepted(i + 1, from, to, spans, [&](int32_t j) {
                bool misfit = false;
                return c[j].removed == 0 && c[j].polarity == a.polarity &&
                       BoxesAdjacent(RectOf(a), RectOf(c[j]), rowStep, &misfit) &&
                       ChainJoins(a, c[j], rowStep);
            });
            if (found < 0 || ends.FirstEnd(from, h, a.right, rowStep) < found)
                break;
            ChainJoin(a, c[found]);
            c[found].removed = 1;
            ends.Remove(found);
            *joined = true;
            from = found + 1;
        }
    }
    boxes.Release(arena);
    ends.Release(arena);
    return true;
}

// Whether the pair may be two rows of one plate, and if so the merged candidate.
bool StackedRows(const Plate_Area &a, const Plate_Area &b) {
    const auto upperInside = [](const Plate_Area &lower, const Plate_Area &upper) {
        const int32_t k = lower.colourClass;
        return lower.left <= upper.left && upper.right <= lower.right && upper.top < lower.top &&
               (k == kPlateColourYellow || k == kPlateColourWhite || k == kPlateColourGreen);
    };
    return upperInside(a, b) || upperInside(b, a);
}

bool RowsFit(const Plate_Area &a, const Plate_Area &b) {
    const int32_t ha = Height(a);
    const int32_t hb = Height(b);
    const int32_t lo = std::min(ha, hb);
    const int32_t hi = std::max(ha, hb);
    if (std::abs(ha - hb) > 2.5 * lo)
        return false;
    if (lo > 0.8 * hi)
        return false;
    if (std::max(a.bottom, b.bottom) - std::min(a.top, b.top) > ha + hb + lo / 2)
        return false;
    const bool aHoldsB = !(a.top < b.top || b.bottom < a.bottom);
    const bool bHoldsA = !(b.top < a.top || a.bottom < b.bottom);
    if (aHoldsB || bHoldsA)
        return false;
    return CandidateColourClose(a, b);
}

Plate_Area MergeRows(const Plate_Area &a, const Plate_Area &b, Engine_Settings *settings) {
    Plate_Area m{};
    m.polarity = a.polarity;
    m.colourClass = a.colourClass;
    m.twoRow = 1;
    if (a.polarity == b.polarity) {
        m.componentCount = a.componentCount + b.componentCount;
        m.oppositeCount = a.oppositeCount + b.oppositeCount;
        WeightedColour(a.colour1, a.componentCount, b.colour1, b.componentCount, m.colour1);
        if (m.oppositeCount > 0)
            WeightedColour(a.colour2, a.oppositeCount, b.colour2, b.oppositeCount, m.colour2);
    } else {
        m.componentCount = a.componentCount + b.oppositeCount;
        m.oppositeCount = a.oppositeCount + b.componentCount;
        WeightedColour(a.colour1, a.componentCount, b.colour2, b.oppositeCount, m.colour1);
        WeightedColour(a.colour2, a.oppositeCount, b.colour1, b.componentCount, m.colour2);
    }
    m.left = std::min(a.left, b.left);
    m.right = std::max(a.right, b.right);
    m.bottom = std::max(a.bottom, b.bottom);
    const Plate_Area &lower = a.top > b.top ? a : b;
    const double raise = std::trunc(Height(lower) / 46.0 * 28.0 + 0.5);
    m.top = std::max(lower.top - static_cast<int32_t>(raise), 0);
    if (m.oppositeCount == 0) {
        // Nothing of the other polarity was absorbed: the background is measured, as the
        // colour class does, so that the refinement has a colour to compare with.
        Plate_Area background = m;
        CandidateMeanColours(&background, 0, settings);
        std::copy(background.colour1, background.colour1 + 3, m.colour2);
    }
    return m;
}

// The best proposal of two-row plates that one candidate has met so far.
struct Row_Proposal {
    double best = 10000.0;
    int32_t j = -1;
    Plate_Area merge{};
};

// Tries candidate j as the other row of candidate i.
void ConsiderRows(const Plate_Area *c, int32_t i, int32_t j, const Locator_Params &params,
                  Engine_Settings *settings, Row_Proposal *proposal) {
    if (!StackedRows(c[i], c[j]) || !RowsFit(c[i], c[j]))
        return;
    const Pipeline_State &p = *settings->pipeline;
    const Plate_Area m = MergeRows(c[i], c[j], settings);
    const bool proposed = c[i].colourClass == kPlateColourGreen ||
                          c[j].colourClass == kPlateColourGreen ||
                          CandidatePolarityWide(RectOf(m), p.greyImage, p.greyWidth);
    if (!proposed)
        return;
    const double distance =
        std::fabs(10.0 * Width(m) / Height(m) - static_cast<double>(params.aspect2));
    if (distance < proposal->best) {
        proposal->best = distance;
        proposal->j = j;
        proposal->merge = m;
    }
}

// The best proposal replaces the upper of the two rows; returns its index (-1 for none).
int32_t ApplyProposal(Plate_Area *c, int32_t i, const Row_Proposal &proposal) {
    if (proposal.j < 0)
        return -1;
    const int32_t upper = c[i].top < c[proposal.j].top ? i : proposal.j;
    c[upper] = proposal.merge;
    c[upper].removed = 0;
    return upper;
}

// Every later candidate in turn, up to the first one too far right.
void PlainTwoRowMerge(Plate_Area *c, int32_t n, const Locator_Params &params,
                      Engine_Settings *settings) {
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (c[i].removed != 0)
            continue;
        Row_Proposal proposal;
        for (int32_t j = i + 1; j < n; ++j) {
            if (c[j].removed != 0)
                continue;
            bool misfit = false;
            if (!BoxesAdjacent(RectOf(c[i]), RectOf(c[j]), params.rowStep, &misfit))
                break;
            ConsiderRows(c, i, j, params, settings, &proposal);
        }
        ApplyProposal(c, i, proposal);
    }
}

// The same merge looking only at what can change its course. The scan for i ends at the
// first candidate that is not removed and not adjacent; adjacency fails only where
// left - k x height exceeds i's right edge plus k (height_i - 1), which a tree of maxima
// over the candidates finds. Before that, a pair can only be two rows of one plate when
// their rows are at most half of i's height apart, so the candidates whose rows reach
// that span are tried, in order. A candidate replaced by a merged one (the upper row of
// an earlier pair) has another shape than the row index knows: those are kept in a list
// of their own and tried whatever their rows. Proposals, ties and replacements are those
// of the plain scan.
bool IndexedTwoRowMerge(Plate_Area *c, int32_t n, const Locator_Params &params,
                        Engine_Settings *settings, Work_Arena *arena) {
    const int32_t k = params.rowStep;
    const auto reachKey = [k](const Plate_Area &a) {
        return int64_t{a.left} - int64_t{k} * (a.bottom - a.top);
    };
    Row_Overlap_Index rows;
    if (!rows.Build(c, n, arena))
        return false;
    First_Above_Index ends;
    if (!ends.Build(n, arena)) {
        rows.Release(arena);
        return false;
    }
    // The left edges as the merge starts: a candidate not replaced keeps its own. When
    // they ascend, a candidate that can stand inside i's columns starts no further right
    // than i's right edge.
    const bool sorted = SortedByLeft(c, n);
    auto *moved = static_cast<int32_t *>(ArenaAllocB(8 * std::max(n, 1), arena));
    if (moved == nullptr) {
        ends.Release(arena);
        rows.Release(arena);
        return false;
    }
    int32_t *firstLeft = moved + std::max(n, 1);
    for (int32_t j = 0; j < n; ++j) {
        firstLeft[j] = c[j].left;
        if (c[j].removed == 0)
            ends.Set(j, reachKey(c[j]));
    }
    int32_t movedCount = 0;
    Row_Overlap_Index::Walk walk;
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (c[i].removed != 0)
            continue;
        const Plate_Area &a = c[i];
        const int32_t h = Height(a);
        const int64_t beyond = int64_t{a.right} + int64_t{k} * (h - 1);
        int32_t end = i + 1;
        for (; (end = ends.FirstAbove(end, beyond)) < n; ++end) {
            bool misfit = false;
            if (!BoxesAdjacent(RectOf(a), RectOf(c[end]), k, &misfit))
                break;
        }
        // Stacked rows: one stands inside the other's columns. A candidate after i that was
        // not replaced starts at or right of i's left edge (which only moves left when i is
        // replaced), so it stands inside i's columns, or starts where i starts: either way
        // it starts no further right than i's right edge.
        int32_t last = end - 1;
        if (sorted) {
            last = std::min(
                last, static_cast<int32_t>(
                          std::upper_bound(firstLeft + i + 1, firstLeft + n, a.right) - firstLeft) -
                          1);
        }
        Row_Proposal proposal;
        rows.StartWalk(i + 1, last, a.top - h / 2, a.bottom + h / 2, &walk);
        const int32_t *m = std::lower_bound(moved, moved + movedCount, i + 1);
        const int32_t *mEnd = moved + movedCount;
        int32_t fromRows = rows.Next(&walk);
        while (true) {
            const int32_t fromMoved = m < mEnd && *m < end ? *m : -1;
            if (fromRows < 0 && fromMoved < 0)
                break;
            if (fromMoved < 0 || (fromRows >= 0 && fromRows < fromMoved)) {
                ConsiderRows(c, i, fromRows, params, settings, &proposal);
                fromRows = rows.Next(&walk);
            } else {
                ConsiderRows(c, i, fromMoved, params, settings, &proposal);
                ++m;
            }
        }
        const int32_t upper = ApplyProposal(c, i, proposal);
        if (upper > i) {
            ends.Set(upper, reachKey(c[upper]));
            int32_t *at = std::lower_bound(moved, moved + movedCount, upper);
            if (at == moved + movedCount || *at != upper) {
                rows.Remove(upper);
                std::copy_backward(at, moved + movedCount, moved + movedCount + 1);
                *at = upper;
                ++movedCount;
            }
        }
    }
    ArenaReleaseB(moved, arena);
    ends.Release(arena);
    rows.Release(arena);
    return true;
}

// Own and other mean colour of one column, as squared distances to the candidate's
// colours; 0 where too few pixels of a kind were seen.
struct Column_Distances {
    int32_t *ownCount;
    int32_t *own;
    int32_t *other;
};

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
        d.own[i] = ownCount > rows / 10 ? meanDistance(ownSum, ownCount, c.colour1) : 0;
        d.other[i] = otherCount > rows / 10 ? meanDistance(otherSum, otherCount, c.colour2) : 0;
    }
}

// A zero distance in a margin takes the last non-zero one met walking away from the plate.
void FillMargin(int32_t *distance, int32_t from, int32_t to, int32_t step) {
    int32_t last = kNoDistance;
    for (int32_t i = from; i != to; i += step) {
        if (distance[i] == 0)
            distance[i] = last;
        else
            last = distance[i];
    }
}

} // namespace

bool BoxesAdjacent(const VX_RECT &a, const VX_RECT &b, int32_t k, bool *heightsMisfit) {
    const int32_t ha = a.bottom - a.top;
    const int32_t hb = b.bottom - b.top;
    *heightsMisfit = !((hb >> 1) <= ha && ha <= hb + (hb >> 1));
    return b.left - a.right <= 2 * ((ha + hb) / 2) * k;
}

bool CandidatesAligned(const Plate_Area &a, const Plate_Area &b, int32_t /*rowStep*/) {
    const bool bOnLeft = std::abs(a.rightEndBox.right - b.leftEndBox.left) >
                         std::abs(a.leftEndBox.left - b.rightEndBox.right);
    const VX_RECT &p = bOnLeft ? a.leftEndBox : a.rightEndBox;
    const VX_RECT &q = bOnLeft ? b.rightEndBox : b.leftEndBox;
    const int32_t m = std::min(p.bottom - p.top, q.bottom - q.top);
    return 4 * std::abs(q.bottom - p.bottom) <= m && 4 * std::abs(p.top - q.top) <= m;
}

bool SameCandidateColour(const Plate_Area &a, const Plate_Area &b) {
    if (a.polarity != b.polarity)
        return false;
    const int32_t r = a.colour1[0];
    if (r - a.colour1[1] >= kReddishMargin && r - a.colour1[2] >= kReddishMargin)
        return true;
    return SquaredDistance(a.colour1, b.colour1) < kColourCloseLimit;
}

bool CandidateColourClose(const Plate_Area &a, const Plate_Area &b) {
    int32_t d1, d2;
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
    if (candidate->twoRow == 0)
        candidate->right = std::min(candidate->right + Height(*candidate) / 2, width - 1);
    return 0;
}

Locator_Params MakeLocatorParams(int32_t minW, int32_t maxW, const Engine_Settings &settings) {
    Locator_Params p;
    p.minW = minW;
    p.maxW = maxW;
    p.rowStep = settings.rowStep == 2 ? 2 : 1;
    p.minH = minW / 10;
    p.maxH = maxW / 3;
    p.aspect = 35;
    p.aspect2 = 20;
    if (p.rowStep == 2) {
        p.minH /= 2;
        p.maxH /= 2;
        p.aspect *= 2;
        p.aspect2 *= 2;
    }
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

bool ChainMergeSweep(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena) {
    if (arena != nullptr && SortedByLeft(candidates, n)) {
        bool joined = false;
        if (IndexedChainSweep(candidates, n, rowStep, arena, &joined))
            return joined;
    }
    return PlainSweep(candidates, n, rowStep, [rowStep](Plate_Area &i, Plate_Area &j) {
        if (!ChainJoins(i, j, rowStep))
            return false;
        ChainJoin(i, j);
        return true;
    });
}

void ShapeFilter(Plate_Area *candidates, int32_t n, int32_t aspect) {
    const double limit = 1.7 * aspect;
    for (int32_t k = 0; k < n; ++k) {
        Plate_Area &c = candidates[k];
        const double ratio = 10.0 * (c.right - c.left + 1) / (c.bottom - c.top + 1);
        if (ratio > limit)
            c.removed = 1;
    }
}

bool AbsorbBackgroundSweep(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena) {
    return SweepAdjacentPairs(
        candidates, n, rowStep, arena,
        [](Plate_Area &i, Plate_Area &j) {
            const int32_t d = std::max(Height(i), Height(j)) > 40 ? 10 : 20;
            const int32_t most = std::max(i.componentCount, j.componentCount);
            const int32_t least = std::min(i.componentCount, j.componentCount);
            const int32_t across = std::min(i.right, j.right) - std::max(i.left, j.left);
            const int32_t down = std::min(i.bottom, j.bottom) - std::max(i.top, j.top);
            if (i.polarity == j.polarity || most <= 3 || least <= 2 || across < d || down < d / 2 ||
                i.oppositeCount != 0)
                return false;
            i.oppositeCount = j.componentCount;
            std::copy(j.colour1, j.colour1 + 3, i.colour2);
            Unite(i, j);
            return true;
        },
        // Only chains of three components or more absorb or are absorbed, and a candidate
        // absorbs once; none of these counts changes during the sweep but by absorbing.
        [](const Plate_Area &i) { return i.componentCount > 2 && i.oppositeCount == 0; },
        [](const Plate_Area &j) { return j.componentCount > 2; });
}

void AssignCandidateColours(Plate_Area *candidates, int32_t n, Engine_Settings *settings) {
    // The backgrounds of the candidates that absorbed nothing are measured together, as
    // the colour class would measure each.
    Work_Arena *arena = &settings->arena;
    auto *measure = static_cast<uint8_t *>(ArenaAllocB(std::max(n, 1), arena));
    if (measure != nullptr) {
        for (int32_t k = 0; k < n; ++k)
            measure[k] = candidates[k].removed == 0 && candidates[k].oppositeCount == 0 ? 1 : 0;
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
        if (settings->layout7Enable == 0 && c.colourClass == kPlateColourGreen)
            c.colourClass = kPlateColourBlue;
    }
}

void TwoRowMerge(Plate_Area *c, int32_t n, const Locator_Params &params, Engine_Settings *settings,
                 Work_Arena *arena) {
    if (arena == nullptr || !IndexedTwoRowMerge(c, n, params, settings, arena))
        PlainTwoRowMerge(c, n, params, settings);
}

int32_t FilterCandidates(Plate_Area *c, int32_t n, const Locator_Params &params) {
    int32_t active = n;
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
        return a.removed != 0 || w < 3 * params.minW / 4 || w > 3 * params.maxW / 2 ||
               Height(a) < 2 * params.minH;
    });
    compact([](const Plate_Area &a) {
        const int32_t most = std::max(a.componentCount, a.oppositeCount);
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
        const int32_t off = std::abs(static_cast<int32_t>(std::trunc(ratio - aspect)));
        c.score = static_cast<int32_t>(std::trunc(c.score + off / 10.0));
        const int32_t ownOff = std::abs(c.componentCount - ideal);
        c.score +=
            c.oppositeCount == 0 ? ownOff : std::min(ownOff, std::abs(c.oppositeCount - ideal));
        if (loose && c0 == kPlateColourWhite)
            c.colourClass = kPlateColourYellow;
        if (loose && c0 == kPlateColourBlack)
            c.colourClass = kPlateColourBlue;
        if (c0 == kPlateColourUndetermined)
            c.score += 3;
        if (!params.twoRowLayouts)
            continue;
        if (IsYellowOrGreen(c.colourClass)) {
            const int32_t a = h == 0 ? 0 : 10 * w / h;
            const int32_t oneRowOff =
                std::abs(static_cast<int32_t>(std::trunc(a - 0.9 * params.aspect)));
            if (std::abs(a - params.aspect2) < oneRowOff)
                c.twoRow = 1;
        }
        if (c.twoRow != 0) {
            c.score += IsYellowOrGreen(c.colourClass) ? -3 : 6;
            if (c0 != kPlateColourWhite && c0 != kPlateColourGreen)
                c.colourClass = kPlateColourYellow;
        }
    }
}

namespace {

// Whether b counts as crowding a: close to it, and not a part inside its own columns.
bool Crowds(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t bLeft,
            int32_t bTop, int32_t bRight, int32_t bBottom) {
    const bool near = std::max(aBottom, bBottom) - std::min(aTop, bTop) <=
                          (aBottom - aTop) + (bBottom - bTop) + 20 &&
                      std::max(aRight, bRight) - std::min(aLeft, bLeft) <=
                          (aRight - aLeft) + (bRight - bLeft) + 20;
    const bool ownPart =
        aLeft < bLeft && bRight < aRight && bTop > aTop - 5 && bBottom < aBottom + 5;
    return near && !ownPart;
}

// Low records go by their heights and top rows, so that the count for one candidate looks
// only at the records whose rows can come near its own; the tall ones are looked at for
// every candidate. Each class holds the records up to its height that the one before does
// not; the last is the bound of low records.
constexpr int32_t kLowClasses = 4;
constexpr int32_t kLowClassHeight[kLowClasses] = {8, 16, 32, 64};
// Low records whose tops span up to this many rows are ordered by counting.
constexpr int64_t kCountedRows = 65536;

// The class of a low record, or kLowClasses for a tall one (or one of negative height).
int32_t HeightClass(const Plate_Area &r) {
    const int32_t height = r.bottom - r.top;
    if (height < 0)
        return kLowClasses;
    int32_t k = 0;
    while (k < kLowClasses && height > kLowClassHeight[k])
        ++k;
    return k;
}

// The number of records (of the n in the four tables: the low ones first, class by class
// from classStart[k] to classStart[k + 1], each class sorted by top; then the tall ones up
// to n) that crowd the rectangle, the rectangle itself included when it is one of them.
// Close: max(bottom) - min(top) <= both heights + 20 is max(top) - min(bottom) <= 20 (max
// + min of two numbers is their sum), and the same for the columns; so a record of a class
// starting more than 20 + its class height rows above the rectangle, or more than 20 rows
// below its bottom, cannot be close.
int32_t CountCrowding(const VX_RECT &a, const int32_t *left, const int32_t *top,
                      const int32_t *right, const int32_t *bottom, const int32_t *classStart,
                      int32_t n) {
    const int32_t ownTop = a.top - 5;
    const int32_t ownBottom = a.bottom + 5;
    int32_t close = 0;
    // Written without branches, so that the loops run several records at a time.
    const auto count = [&](int32_t from, int32_t to) {
        for (int32_t j = from; j < to; ++j) {
            const int32_t near =
                static_cast<int32_t>(std::max(a.top, top[j]) - std::min(a.bottom, bottom[j]) <=
                                     20) &
                static_cast<int32_t>(std::max(a.left, left[j]) - std::min(a.right, right[j]) <= 20);
            const int32_t ownPart =
                static_cast<int32_t>(a.left < left[j]) & static_cast<int32_t>(right[j] < a.right) &
                static_cast<int32_t>(top[j] > ownTop) & static_cast<int32_t>(bottom[j] < ownBottom);
            close += near & (ownPart ^ 1);
        }
    };
    const auto byTop = [](int32_t row, int32_t t) { return row < t; };
    for (int32_t k = 0; k < kLowClasses; ++k) {
        const int32_t *first = top + classStart[k];
        const int32_t *last = top + classStart[k + 1];
        const int32_t begin = static_cast<int32_t>(
            std::upper_bound(first, last, a.top - 21 - kLowClassHeight[k], byTop) - top);
        const int32_t end =
            static_cast<int32_t>(std::upper_bound(first, last, a.bottom + 20, byTop) - top);
        count(begin, end);
    }
    count(classStart[kLowClasses], n);
    return close;
}

// Orders the records low ones first, class by class, each class by top row, then the tall
// ones; classStart[k] .. classStart[k + 1] are class k's places (k = kLowClasses: the tall
// ones). A counting sort over class and top row where the low records' tops span few rows
// (they lie in the image) and stack B has room for the counts, else a sort by comparison.
void PlaceByClassAndTop(const Plate_Area *c, int32_t n, int32_t *order, int32_t *classStart,
                        Work_Arena *arena) {
    int32_t lowest = std::numeric_limits<int32_t>::max();
    int32_t highest = std::numeric_limits<int32_t>::min();
    for (int32_t j = 0; j < n; ++j) {
        const int32_t k = HeightClass(c[j]);
        ++classStart[k + 1];
        if (k < kLowClasses) {
            lowest = std::min(lowest, c[j].top);
            highest = std::max(highest, c[j].top);
        }
    }
    for (int32_t k = 0; k <= kLowClasses; ++k)
        classStart[k + 1] += classStart[k];
    const int64_t rows = lowest <= highest ? int64_t{highest} - lowest + 1 : 0;
    const int64_t keys = kLowClasses * rows + 1; // the tall ones last, under one key
    const int64_t countBytes = 4 * (keys + 1);
    auto *first = rows <= kCountedRows && countBytes <= ArenaFreeB(arena)
                      ? static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(countBytes), arena))
                      : nullptr;
    if (first == nullptr) {
        int32_t placed[kLowClasses + 1];
        std::copy(classStart, classStart + kLowClasses + 1, placed);
        for (int32_t j = 0; j < n; ++j)
            order[placed[HeightClass(c[j])]++] = j;
        for (int32_t k = 0; k < kLowClasses; ++k) {
            std::sort(order + classStart[k], order + classStart[k + 1],
                      [c](int32_t x, int32_t y) { return c[x].top < c[y].top; });
        }
        return;
    }
    // At most kLowClasses x kCountedRows + 1 keys: well inside 32 bits.
    const auto keyOf = [&](const Plate_Area &r) {
        const int32_t k = HeightClass(r);
        return static_cast<int32_t>(k < kLowClasses ? k * rows + (r.top - lowest) : keys - 1);
    };
    OrderByKey(static_cast<int32_t>(keys), first, order, [&](auto emit) {
        for (int32_t j = 0; j < n; ++j)
            emit(keyOf(c[j]), j);
    });
    ArenaReleaseB(first, arena);
}

} // namespace

void AddCrowdingPenalty(Plate_Area *c, int32_t active, int32_t n, Work_Arena *arena) {
    // The rectangles side by side in four tables: the low ones first, by class and top row.
    auto *edges = arena != nullptr && 20 * int64_t{n} + 16 <= ArenaFreeB(arena)
                      ? static_cast<int32_t *>(ArenaAllocB(20 * n + 16, arena))
                      : nullptr;
    if (edges != nullptr) {
        int32_t *left = edges;
        int32_t *top = left + n;
        int32_t *right = top + n;
        int32_t *bottom = right + n;
        int32_t *order = bottom + n;
        int32_t classStart[kLowClasses + 2] = {};
        PlaceByClassAndTop(c, n, order, classStart, arena);
        for (int32_t k = 0; k < n; ++k) {
            const Plate_Area &r = c[order[k]];
            left[k] = r.left;
            top[k] = r.top;
            right[k] = r.right;
            bottom[k] = r.bottom;
        }
        for (int32_t i = 0; i < active; ++i) {
            const VX_RECT a = RectOf(c[i]);
            // Itself is counted when it crowds itself, and taken off again.
            const int32_t close =
                CountCrowding(a, left, top, right, bottom, classStart, n) -
                (Crowds(a.left, a.top, a.right, a.bottom, a.left, a.top, a.right, a.bottom) ? 1
                                                                                            : 0);
            if (close > 3)
                c[i].score += close - 3;
        }
        ArenaReleaseB(edges, arena);
        return;
    }
    for (int32_t i = 0; i < active; ++i) {
        const Plate_Area &a = c[i];
        int32_t close = 0;
        for (int32_t j = 0; j < n; ++j) {
            const Plate_Area &b = c[j];
            if (j != i &&
                Crowds(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom))
                ++close;
        }
        if (close > 3)
            c[i].score += close - 3;
    }
}

void RefineCandidateBounds(Plate_Area *candidate, Engine_Settings *settings) {
    Plate_Area &c = *candidate;
    const Pipeline_State &p = *settings->pipeline;
    const int32_t w = p.greyWidth;
    const int32_t h = Height(c);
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
    if (x1 - x0 > kRefineWindowLimit || x1 <= x0)
        return;
    const int32_t rowTop = std::max(c.top + h / 10, 0);
    const int32_t rowBottom = std::min(c.bottom - h / 10, p.greyHeight);
    if (rowBottom <= rowTop)
        return;
    // The candidate's own columns lie inside the window.
    const int32_t left = std::clamp(c.left, x0, x1);
    const int32_t right = std::clamp(c.right, x0, x1);

    const int32_t columns = x1 - x0;
    auto *block = static_cast<int32_t *>(ArenaAllocA(3 * columns * 4, &settings->arena));
    if (block == nullptr)
        return;
    std::memset(block, 0, static_cast<size_t>(3 * columns) * 4);
    const Column_Distances d{block, block + columns, block + 2 * columns};
    MeasureColumns(c, *settings, x0, x1, rowTop, rowBottom, d);

    int64_t total = 0;
    int64_t counted = 0;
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

    FillMargin(d.own, 0, left - x0, 1);
    FillMargin(d.other, 0, left - x0, 1);
    FillMargin(d.own, columns - 1, right - x0 - 1, -1);
    FillMargin(d.other, columns - 1, right - x0 - 1, -1);

    const auto fits = [&](int32_t x) {
        const int32_t i = x - x0;
        return static_cast<int64_t>(d.own[i]) + d.other[i] <= limit;
    };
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
    const int32_t capacity = *count;
    *count = 0;
    if (p.plateFound != nullptr)
        *p.plateFound = 0;
    const Locator_Params params = MakeLocatorParams(minW, maxW, *settings);
    const VX_RECT roi = region != nullptr ? *region : VX_RECT{0, 0, p.greyWidth, p.greyHeight};

    // 1. Components of the current pass's bit image.
    auto *components = static_cast<Edge_Component *>(
        ArenaAllocB(kMaxComponents * static_cast<int32_t>(sizeof(Edge_Component)), arena));
    if (components == nullptr)
        return 0;
    int32_t n = kMaxComponents;
    LabelBitComponents(params.minH, params.maxH, 1, maxW / 6, roi, components, &n, settings);
    ArenaResizeB(components, n * static_cast<int32_t>(sizeof(Edge_Component)), arena);

    // 2. One candidate per component, coloured by its own pixels.
    auto *c =
        static_cast<Plate_Area *>(ArenaAllocB(n * static_cast<int32_t>(sizeof(Plate_Area)), arena));
    if (c == nullptr || n == 0) {
        ArenaReleaseB(components, arena);
        return 0;
    }
    for (int32_t k = 0; k < n; ++k) {
        const Edge_Component &e = components[k];
        c[k] = CandidateFromBox(VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity);
    }
    CandidateMeanColoursMany(c, n, nullptr, 1, &Plate_Area::colour1, settings);

    // 3 - 7. Chains of characters, the shape filter, the plate background, the filter again.
    SortCandidates(c, n, false, arena);
    while (ChainMergeSweep(c, n, params.rowStep, arena)) {
    }
    ShapeFilter(c, n, params.aspect);
    while (AbsorbBackgroundSweep(c, n, params.rowStep, arena)) {
    }
    ShapeFilter(c, n, params.aspect);

    // 8 - 9. Colour classes, then the rows of two-row plates.
    AssignCandidateColours(c, n, settings);
    if (settings->allTwoRowOption == 0 && params.twoRowLayouts)
        TwoRowMerge(c, n, params, settings, arena);

    // 10 - 13. Filters and scores.
    int32_t active = FilterCandidates(c, n, params);
    if (settings->allTwoRowOption != 0)
        MakeAllTwoRow(c, active);
    ScoreCandidates(c, active, params, *settings);
    if (active == 0) {
        ArenaReleaseB(components, arena);
        return 0;
    }

    // 15 - 17. Rank, with crowded candidates pushed back.
    SortCandidates(c, active, true, arena);
    AddCrowdingPenalty(c, active, n, arena);
    SortCandidates(c, active, true, arena);
    const int32_t returned = std::min(active, capacity);
    if (p.plateFound != nullptr)
        *p.plateFound = returned > 0 ? 1 : 0;

    // 18 - 19. Final colour by brightness, edges refined, copied out.
    for (int32_t k = 0; k < returned; ++k) {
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
