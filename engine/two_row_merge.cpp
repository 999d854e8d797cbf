// The two-row merge: the upper and lower rows of a two-row plate, found as two candidates
// one above the other, become one candidate.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/candidate_basics.h"
#include "engine/colour_analysis.h"
#include "engine/first_above_index.h"
#include "engine/plate_colour.h"
#include "engine/plate_locator.h"
#include "engine/plate_locator_steps.h"
#include "engine/row_overlap_index.h"

namespace lpr {
namespace {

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

// The best proposal of two-row plates that one candidate has met so far. Start() begins
// the next candidate's search without clearing the merged record, which is read only once j
// is set.
struct Row_Proposal {
    double best = 10000.0;
    int32_t j = -1;
    Plate_Area merge{};

    void Start() {
        best = 10000.0;
        j = -1;
    }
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

bool IsLowerRowClass(int32_t colourClass) {
    return colourClass == kPlateColourYellow || colourClass == kPlateColourWhite ||
           colourClass == kPlateColourGreen;
}

// The last place before `to` from `from` on whose left edge is at most `right` (from - 1 for
// none); left ascending. Searched by doubling steps from `from`, as the place is mostly near.
int32_t LastLeftWithin(const int32_t *left, int32_t from, int32_t to, int32_t right) {
    int32_t step = 1;
    int32_t lo = from;
    while (lo < to && left[lo] <= right) {
        lo += step;
        step *= 2;
    }
    // The place the last step left was within (or is from): the answer lies from there on.
    const int32_t hi = std::min(to, lo);
    lo = std::max(from, lo - step / 2);
    return static_cast<int32_t>(std::upper_bound(left + lo, left + hi, right) - left) - 1;
}

// The candidates of one scan that may be two rows with i, as three ascending streams
// merged: the upper rows for i (through the row index; only when i may be a lower row),
// the lower rows that start where i starts, and the candidates replaced by a merged one.
struct Scan_Streams {
    Row_Overlap_Index::Walk walk;
    bool walking;
    int32_t fromRows; // the walk's next candidate, -1 when done
    int32_t tie;      // the next lower row that may start where i starts, -1 when done
    const int32_t *moved;
    const int32_t *movedEnd;
};

// The first lower row from candidate `from` on that starts where candidate a starts and
// may be the lower row under a; -1 when there is none. As the lower row it starts below a's
// top, and two rows span at most their heights and half the lower height: so it starts at
// most half as far again as a's height below a's top. (Where a is the lower row, the row
// index finds the other.) nextLower and firstLeft are those of IndexedTwoRowMerge.
int32_t NextTie(const Plate_Area *c, const int32_t *nextLower, const int32_t *firstLeft,
                const Plate_Area &a, int32_t from) {
    const int32_t h = Height(a);
    if (h < 0)
        return -1; // fits no other row
    const int64_t lowestTop = int64_t{a.top} + h + h / 2;
    for (int32_t j = nextLower[from]; firstLeft[j] <= a.left; j = nextLower[j + 1]) {
        if (c[j].top > a.top && c[j].top <= lowestTop)
            return j;
    }
    return -1;
}

// The next candidate of the streams, in ascending order (one in several streams once);
// -1 when there is none. nextLower and firstLeft are those of IndexedTwoRowMerge.
int32_t NextOfStreams(const Row_Overlap_Index &rows, const int32_t *nextLower,
                      const int32_t *firstLeft, const Plate_Area *c, const Plate_Area &a,
                      Scan_Streams *s) {
    const int32_t fromMoved = s->moved < s->movedEnd ? *s->moved : -1;
    int32_t best = s->fromRows;
    for (const int32_t j : {s->tie, fromMoved}) {
        if (j >= 0 && (best < 0 || j < best))
            best = j;
    }
    if (best < 0)
        return -1;
    if (best == s->fromRows)
        s->fromRows = s->walking ? rows.Next(&s->walk) : -1;
    if (best == s->tie)
        s->tie = NextTie(c, nextLower, firstLeft, a, s->tie + 1);
    if (best == fromMoved)
        ++s->moved;
    return best;
}

// The same merge looking only at the pairs that can be two rows of one plate. Such a pair
// stands one inside the other's columns, the lower row of class yellow, white or green
// and the upper one starting higher. With candidates sorted by left edge, a later
// candidate (not replaced since, see below) starts at or right of i's left edge; so either
// i is the lower row and the later one starts within i's columns, or the later one is the
// lower row and starts where i starts. Two rows are at most half of i's height apart, so
// an upper row starting within i's columns has rows that reach the half height above i's
// top: the row index finds those. A candidate replaced by a merged one (the upper row of
// an earlier pair) has another shape and class than the indexes know: those are kept in a
// list of their own and tried whatever they are. The scan of the plain merge ends at the
// first candidate that is not removed and not adjacent to i; that place, found through a
// tree of maxima (adjacency fails only where left - k x height exceeds i's right edge plus
// k (height_i - 1)), is looked for only when a pair fits. Proposals, ties and replacements
// are those of the plain scan.
bool IndexedTwoRowMerge(Plate_Area *c, int32_t n, const Locator_Params &params,
                        Engine_Settings *settings, Work_Arena *arena) {
    if (!SortedByLeft(c, n))
        return false;
    const int32_t k = params.rowStep;
    const auto reachKey = [k](const Plate_Area &a) {
        return int64_t{a.left} - int64_t{k} * (a.bottom - a.top);
    };
    Row_Overlap_Index rows;
    if (!rows.Build(c, n, arena))
        return false;
    // The tree of maxima: its room taken now (the merge cannot fall back once begun), its
    // values placed when first asked for.
    First_Above_Index ends;
    if (!ends.Build(n, arena)) {
        rows.Release(arena);
        return false;
    }
    // Per candidate: the replaced ones in ascending order, the left edges as the merge
    // starts (a candidate not replaced keeps its own), and the first lower row from here on
    // (n for none; one more place, n, to stop at).
    auto *moved = static_cast<int32_t *>(ArenaAllocB(4 * (3 * n + 2), arena));
    if (moved == nullptr) {
        ends.Release(arena);
        rows.Release(arena);
        return false;
    }
    int32_t *firstLeft = moved + n;
    int32_t *nextLower = firstLeft + n + 1;
    firstLeft[n] = std::numeric_limits<int32_t>::max();
    nextLower[n] = n;
    for (int32_t j = n - 1; j >= 0; --j) {
        firstLeft[j] = c[j].left;
        nextLower[j] =
            c[j].removed == 0 && IsLowerRowClass(c[j].colourClass) ? j : nextLower[j + 1];
    }
    bool endsMade = false;
    int32_t movedCount = 0;
    int32_t movedBefore = 0; // how many of them stand before the candidate scanning
    Scan_Streams s;
    Row_Proposal proposal;
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (c[i].removed != 0)
            continue;
        const Plate_Area &a = c[i];
        const int32_t h = Height(a);
        s.walking = IsLowerRowClass(a.colourClass);
        s.fromRows = -1;
        if (s.walking) {
            const int32_t last = LastLeftWithin(firstLeft, i + 1, n, a.right);
            rows.StartWalk(i + 1, last, a.top - std::max(h / 2, 1), a.top - 1, &s.walk);
            s.fromRows = rows.Next(&s.walk);
        }
        s.tie = NextTie(c, nextLower, firstLeft, a, i + 1);
        // The replaced candidates after i: those before stay before, as every one replaced
        // during a scan stands after the candidate scanning.
        while (movedBefore < movedCount && moved[movedBefore] <= i)
            ++movedBefore;
        s.moved = moved + movedBefore;
        s.movedEnd = moved + movedCount;
        if (s.fromRows < 0 && s.tie < 0 && s.moved == s.movedEnd)
            continue; // no candidate to pair with i
        proposal.Start();
        int32_t end = -1; // where the plain scan ends, once asked for
        for (int32_t j; (j = NextOfStreams(rows, nextLower, firstLeft, c, a, &s)) >= 0;) {
            if (c[j].removed != 0 || !StackedRows(a, c[j]) || !RowsFit(a, c[j]))
                continue;
            if (!endsMade) {
                endsMade = true;
                for (int32_t e = 0; e < n; ++e) {
                    if (c[e].removed == 0)
                        ends.Place(e, reachKey(c[e]));
                }
                ends.Settle();
            }
            if (end < 0) {
                const int64_t beyond = int64_t{a.right} + int64_t{k} * (h - 1);
                for (end = i + 1; (end = ends.FirstAbove(end, beyond)) < n; ++end) {
                    bool misfit = false;
                    if (!BoxesAdjacent(RectOf(a), RectOf(c[end]), k, &misfit))
                        break;
                }
            }
            if (j >= end)
                break;
            ConsiderRows(c, i, j, params, settings, &proposal);
        }
        const int32_t upper = ApplyProposal(c, i, proposal);
        if (upper > i) {
            if (endsMade)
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

} // namespace

void TwoRowMerge(Plate_Area *c, int32_t n, const Locator_Params &params, Engine_Settings *settings,
                 Work_Arena *arena) {
    if (arena == nullptr || !IndexedTwoRowMerge(c, n, params, settings, arena))
        PlainTwoRowMerge(c, n, params, settings);
}

} // namespace lpr
