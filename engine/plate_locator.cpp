#include "engine/plate_locator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/bit_components.h"
#include "engine/candidate_colours.h"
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

bool RowsMeet(const VX_RECT &a, const VX_RECT &b) {
    return a.top <= b.bottom && b.top <= a.bottom;
}

bool SortedByLeft(const Plate_Area *c, int32_t n) {
    for (int32_t k = 1; k < n; ++k) {
        if (c[k].left < c[k - 1].left)
            return false;
    }
    return true;
}

// The chain merge and the absorption share one scan: for candidate i (not removed), each
// later candidate j that is not removed, in order, is passed over when it is too far right
// but its height does not fit i's, ends the scan when it is too far right and its height
// fits, and is joined into i when it is close and the join's rule takes it; i grows with
// each join and the scan goes on against the grown i.
enum class Scan_Step { kPass, kJoin, kEnd };

template <typename Rule>
Scan_Step StepOf(const Plate_Area *c, int32_t i, int32_t j, const Rule &rule) {
    if (c[j].removed != 0)
        return Scan_Step::kPass;
    bool misfit = false;
    if (!BoxesAdjacent(RectOf(c[i]), RectOf(c[j]), rule.rowStep, &misfit))
        return misfit ? Scan_Step::kPass : Scan_Step::kEnd;
    return rule.Joins(c[i], c[j]) ? Scan_Step::kJoin : Scan_Step::kPass;
}

// Tells where a scan ended, when that is asked for.
void SetEnd(int32_t *end, int32_t at) {
    if (end != nullptr)
        *end = at;
}

template <typename Rule> void JoinInto(Plate_Area *c, int32_t i, int32_t j, const Rule &rule) {
    rule.Join(c[i], c[j]);
    c[j].removed = 1;
}

// The scan for i from candidate `from` on, one candidate after the other. Returns whether
// it joined anything; when not, *end is where it ended (n: it ran out of candidates).
template <typename Rule>
bool PlainScan(Plate_Area *c, int32_t n, int32_t i, int32_t from, const Rule &rule, int32_t *end) {
    bool joined = false;
    for (int32_t j = from; j < n; ++j) {
        const Scan_Step step = StepOf(c, i, j, rule);
        if (step == Scan_Step::kEnd) {
            SetEnd(end, j);
            return joined;
        }
        if (step == Scan_Step::kJoin) {
            JoinInto(c, i, j, rule);
            joined = true;
        }
    }
    SetEnd(end, n);
    return joined;
}

// The chain merge: j joins i when both have one colour and their facing end boxes line up.
struct Chain_Rule {
    int32_t rowStep;

    static bool Scans(const Plate_Area &) { return true; }
    // Only candidates whose rows meet join: end boxes that line up share rows, and each
    // lies within its candidate's rows.
    bool Joins(const Plate_Area &i, const Plate_Area &j) const {
        return SameCandidateColour(i, j) && CandidatesAligned(i, j, rowStep);
    }
    static void Join(Plate_Area &i, const Plate_Area &j) {
        WeightedColour(i.colour1, i.componentCount, j.colour1, j.componentCount, i.colour1);
        Unite(i, j);
        i.componentCount += j.componentCount;
        if (j.rightEndBox.right > i.rightEndBox.right)
            i.rightEndBox = j.rightEndBox;
        if (j.leftEndBox.left < i.leftEndBox.left)
            i.leftEndBox = j.leftEndBox;
    }
};

// The absorption: a chain takes in one overlapping chain of the other polarity, its
// plate background.
struct Absorb_Rule {
    int32_t rowStep;

    // Only chains of three components or more absorb or are absorbed, and a candidate
    // absorbs once; none of these counts changes during the absorption but by absorbing.
    static bool Scans(const Plate_Area &i) { return i.componentCount > 2 && i.oppositeCount == 0; }
    static bool Joinable(const Plate_Area &j) { return j.componentCount > 2; }
    // Only candidates whose rows overlap (by 5 rows at least) join.
    static bool Joins(const Plate_Area &i, const Plate_Area &j) {
        const int32_t d = std::max(Height(i), Height(j)) > 40 ? 10 : 20;
        const int32_t most = std::max(i.componentCount, j.componentCount);
        const int32_t least = std::min(i.componentCount, j.componentCount);
        const int32_t across = std::min(i.right, j.right) - std::max(i.left, j.left);
        const int32_t down = std::min(i.bottom, j.bottom) - std::max(i.top, j.top);
        return i.polarity != j.polarity && most > 3 && least > 2 && across >= d && down >= d / 2 &&
               i.oppositeCount == 0;
    }
    static void Join(Plate_Area &i, const Plate_Area &j) {
        i.oppositeCount = j.componentCount;
        std::copy(j.colour1, j.colour1 + 3, i.colour2);
        Unite(i, j);
    }
};

// The chain merge's scan for candidates sorted by left edge, looking only at what can
// change its course. Of the candidates after i, only one that is adjacent to i and joins
// it changes anything; it must have the same polarity, an end box whose top lies within a
// quarter of the height of one of i's end boxes from that box's top, and a left edge no
// further right than the gap allowed to the tallest box. The first such one before the
// candidate that ends the scan (too far right, height fitting; the scan-end index tells)
// is joined, i has grown, and the search goes on after it.
class Chain_Indexes {
public:
    // Where a scan that joins nothing ends costs a search of its own.
    static constexpr bool kEndsFree = false;

    bool Build(const Plate_Area *c, int32_t n, Work_Arena *arena) {
        if (!m_ends.Build(c, n, arena))
            return false;
        if (!m_boxes.Build(c, n, arena)) {
            m_ends.Release(arena);
            return false;
        }
        return true;
    }
    void Release(Work_Arena *arena) {
        m_boxes.Release(arena);
        m_ends.Release(arena);
    }

    bool Scan(Plate_Area *c, int32_t n, int32_t i, int32_t from, const Chain_Rule &rule,
              int32_t *end) {
        const int32_t k = rule.rowStep;
        Plate_Area &a = c[i];
        bool joined = false;
        while (from < n) {
            const int32_t h = Height(a);
            const int32_t to =
                m_ends.FirstLeftBeyond(from, int64_t{a.right} +
                                                 int64_t{2} * ((h + m_ends.MaxHeight()) / 2) * k) -
                1;
            // Where the scan ends is looked up only when it is asked for or decides a join.
            int32_t stop = -1;
            if (end != nullptr) {
                stop = m_ends.FirstEnd(from, h, a.right, k);
                *end = stop;
            }
            const int32_t last = stop < 0 ? to : std::min(to, stop - 1);
            const int32_t found = last < from ? -1 : FirstJoining(c, i, from, last, rule);
            if (found < 0 || (stop < 0 && m_ends.FirstEnd(from, h, a.right, k) < found))
                return joined;
            JoinInto(c, i, found, rule);
            m_ends.Remove(found);
            joined = true;
            from = found + 1;
        }
        if (end != nullptr)
            *end = n;
        return joined;
    }

private:
    int32_t FirstJoining(const Plate_Area *c, int32_t i, int32_t from, int32_t to,
                         const Chain_Rule &rule) const {
        const Plate_Area &a = c[i];
        const VX_RECT *own[2] = {&a.leftEndBox, &a.rightEndBox};
        int32_t spans[2][2];
        for (int32_t e = 0; e < 2; ++e) {
            const int32_t quarter = (own[e]->bottom - own[e]->top) / 4;
            spans[e][0] = own[e]->top - quarter;
            spans[e][1] = own[e]->top + quarter;
        }
        return m_boxes.FirstAccepted(i + 1, from, to, spans, [&](int32_t j) {
            bool misfit = false;
            return c[j].removed == 0 && c[j].polarity == a.polarity &&
                   BoxesAdjacent(RectOf(a), RectOf(c[j]), rule.rowStep, &misfit) &&
                   rule.Joins(a, c[j]);
        });
    }

    Scan_End_Index m_ends;
    End_Box_Index m_boxes;
};

// How many candidates the absorption's scan looks at one by one before it asks the
// indexes: most scans end within a few steps, sooner than the indexes answer.
constexpr int32_t kPlainSteps = 8;

// The absorption's scan for candidates sorted by left edge, looking only at what can
// change its course. While i keeps its shape, the scan runs up to the first j that ends it
// (found among the heights that fit i's); every j before that is adjacent to i or of a
// height that does not fit, and an absorption needs the rows of i and j to overlap by at
// least 5 rows, so only the candidates whose rows meet i's are tried there.
class Absorb_Indexes {
public:
    // Every scan finds where it ends.
    static constexpr bool kEndsFree = true;

    bool Build(const Plate_Area *c, int32_t n, Work_Arena *arena) {
        if (!m_rows.Build(c, n, arena, Absorb_Rule::Joinable))
            return false;
        if (!m_ends.Build(c, n, arena)) {
            m_rows.Release(arena);
            return false;
        }
        return true;
    }
    void Release(Work_Arena *arena) {
        m_ends.Release(arena);
        m_rows.Release(arena);
    }

    bool Scan(Plate_Area *c, int32_t n, int32_t i, int32_t from, const Absorb_Rule &rule,
              int32_t *end) {
        const auto joinPair = [&](int32_t j) {
            JoinInto(c, i, j, rule);
            m_rows.Remove(j);
            m_ends.Remove(j);
        };
        // A candidate absorbs once: after that its scan joins nothing more.
        while (from < n) {
            // The first few candidates one by one.
            int32_t steps = 0;
            for (; from < n && steps < kPlainSteps; ++from) {
                if (c[from].removed != 0)
                    continue;
                ++steps;
                const Scan_Step step = StepOf(c, i, from, rule);
                if (step == Scan_Step::kEnd) {
                    SetEnd(end, from);
                    return false;
                }
                if (step == Scan_Step::kJoin) {
                    joinPair(from);
                    return true;
                }
            }
            if (from >= n)
                break;
            const int32_t stop = m_ends.FirstEnd(from, Height(c[i]), c[i].right, rule.rowStep);
            m_rows.StartWalk(from, stop - 1, c[i].top, c[i].bottom, &m_walk);
            for (int32_t j; (j = m_rows.Next(&m_walk)) >= 0;) {
                if (StepOf(c, i, j, rule) == Scan_Step::kJoin) {
                    joinPair(j);
                    return true;
                }
            }
            SetEnd(end, stop);
            return false;
        }
        SetEnd(end, n);
        return false;
    }

private:
    Row_Overlap_Index m_rows;
    Scan_End_Index m_ends;
    Row_Overlap_Index::Walk m_walk;
};

// Sweeps of one kind over candidates sorted by left edge, until one joins nothing or the
// limit is reached; returns how many joined something.
//
// A scan that joined nothing reads only i and the candidates after it up to the one that
// ended it. In the next sweep i is the same (only its own scan changes it), and of those
// candidates only the ones that grew in the sweep before (each in its own scan, after i's)
// and the ending one can lead elsewhere: one removed since is passed over as before, unless
// it ended the scan. So a scan is taken up again only where that can change: the grown
// candidates before the old end and the old end itself are looked at in order; one that
// now joins i, or the old end when it no longer ends the scan, is where the scan goes on
// (everything before it is passed over, as before); one that now ends the scan is the new
// end. Candidates that grew are scanned anew.
// A scan with more grown candidates than this before its old end is done anew: looking
// at each of them costs more than the indexes' scan.
constexpr int32_t kRevisitLimit = 16;
// A sweep after one where fewer than one candidate in this many grew scans one candidate
// after the other: its few scans cost less than building the indexes.
constexpr int32_t kSparse = 256;

template <typename Rule, typename Indexes> class Revisiting_Sweeps {
public:
    Revisiting_Sweeps(Plate_Area *c, int32_t n, const Rule &rule, Work_Arena *arena)
        : m_c(c), m_n(n), m_rule(rule), m_arena(arena) {}

    int32_t Run(int32_t sweepLimit) {
        m_block = static_cast<int32_t *>(
            ArenaAllocB((12 + static_cast<int32_t>(sizeof(VX_RECT))) * std::max(m_n, 1), m_arena));
        if (m_block != nullptr) {
            m_grownBoxes = reinterpret_cast<VX_RECT *>(m_block);
            m_end = reinterpret_cast<int32_t *>(m_grownBoxes + m_n);
            m_grown = m_end + m_n;
            m_growing = m_grown + m_n;
        }
        int32_t joinedSweeps = 0;
        while (joinedSweeps < sweepLimit && Sweep())
            ++joinedSweeps;
        if (m_block != nullptr)
            ArenaReleaseB(m_block, m_arena);
        return joinedSweeps;
    }

private:
    bool Sweep() {
        const bool revisit = m_endsKnown;
        // Where the indexes tell the ends only on request, the first sweep, which joins so
        // much that the second scans nearly everything anew, does not keep them.
        const bool keepEnds = m_block != nullptr && (Indexes::kEndsFree || m_grownCount >= 0);
        int32_t growingCount = 0;
        int32_t g = 0;
        for (int32_t i = 0; i < m_n; ++i) {
            if (m_c[i].removed != 0 || !Rule::Scans(m_c[i]))
                continue;
            int32_t from = i + 1;
            if (revisit) {
                while (g < m_grownCount && m_grown[g] < i)
                    ++g;
                if (g == m_grownCount || m_grown[g] != i)
                    from = TakenUpAt(i, g);
            }
            if (from < 0)
                continue;
            int32_t end = m_n;
            if (Scan(i, from, keepEnds ? &end : nullptr)) {
                if (m_block != nullptr)
                    m_growing[growingCount] = i;
                ++growingCount;
            } else if (keepEnds) {
                m_end[i] = end;
            }
        }
        if (m_built)
            m_indexes.Release(m_arena);
        m_built = false;
        m_unbuilt = false;
        std::swap(m_grown, m_growing);
        m_grownCount = growingCount;
        // A candidate that grew keeps its shape until its own scan in the next sweep.
        if (m_block != nullptr) {
            for (int32_t t = 0; t < growingCount; ++t)
                m_grownBoxes[t] = RectOf(m_c[m_grown[t]]);
        }
        m_endsKnown = keepEnds;
        return growingCount > 0;
    }

    // Where the scan for i (unchanged since its last scan, which joined nothing) must go
    // on, or -1 when it takes the same course (its end kept up to date). g: the first of
    // the grown candidates after i.
    int32_t TakenUpAt(int32_t i, int32_t g) {
        const int32_t end = m_end[i];
        if (g == m_grownCount || m_grown[g] > end) {
            // Nothing grew up to the end: the scan ends there again unless it was removed.
            return end >= m_n || m_c[end].removed == 0 ? -1 : end + 1;
        }
        if (g + kRevisitLimit < m_grownCount && m_grown[g + kRevisitLimit] < end)
            return i + 1;
        const VX_RECT own = RectOf(m_c[i]);
        for (; g < m_grownCount && m_grown[g] < end; ++g) {
            // A candidate whose rows miss i's joins nothing; one too far right ends the scan
            // only when its height fits.
            bool misfit = false;
            const VX_RECT &box = m_grownBoxes[g];
            if (BoxesAdjacent(own, box, m_rule.rowStep, &misfit) ? !RowsMeet(own, box) : misfit)
                continue;
            const int32_t x = m_grown[g];
            const Scan_Step step = StepOf(m_c, i, x, m_rule);
            if (step == Scan_Step::kJoin)
                return x;
            if (step == Scan_Step::kEnd) {
                m_end[i] = x;
                return -1;
            }
        }
        if (end >= m_n)
            return -1;
        const Scan_Step step = StepOf(m_c, i, end, m_rule);
        return step == Scan_Step::kEnd ? -1 : step == Scan_Step::kJoin ? end : end + 1;
    }

    bool Scan(int32_t i, int32_t from, int32_t *end) {
        // The indexes hold the candidates as they stand when they are built; the ones after
        // i change in this sweep only by being removed, which they are told.
        if (!m_built && !m_unbuilt && m_endsKnown && int64_t{m_grownCount} * kSparse < m_n)
            m_unbuilt = true;
        if (!m_built && !m_unbuilt) {
            m_built = m_indexes.Build(m_c, m_n, m_arena);
            m_unbuilt = !m_built;
        }
        if (m_built)
            return m_indexes.Scan(m_c, m_n, i, from, m_rule, end);
        return PlainScan(m_c, m_n, i, from, m_rule, end);
    }

    Plate_Area *m_c;
    int32_t m_n;
    Rule m_rule;
    Work_Arena *m_arena;
    Indexes m_indexes;
    bool m_built = false;
    bool m_unbuilt = false;
    int32_t *m_block = nullptr;
    int32_t *m_end = nullptr;        // per candidate whose last scan joined nothing: its end
    int32_t *m_grown = nullptr;      // the candidates that grew in the sweep before, ascending
    VX_RECT *m_grownBoxes = nullptr; // and their rectangles
    int32_t *m_growing = nullptr;    // the ones growing in this sweep
    int32_t m_grownCount = -1;       // -1 before the first sweep
    bool m_endsKnown = false;        // whether the sweep before kept the ends
};

// Sweeps of the rule's kind; with an arena and candidates sorted by left edge through the
// indexes, else one pair after the other.
template <typename Rule, typename Indexes>
int32_t RunSweeps(Plate_Area *c, int32_t n, const Rule &rule, Work_Arena *arena,
                  int32_t sweepLimit) {
    if (arena != nullptr && SortedByLeft(c, n))
        return Revisiting_Sweeps<Rule, Indexes>(c, n, rule, arena).Run(sweepLimit);
    int32_t joinedSweeps = 0;
    for (; joinedSweeps < sweepLimit; ++joinedSweeps) {
        bool joined = false;
        for (int32_t i = 0; i < n; ++i) {
            if (c[i].removed == 0 && Rule::Scans(c[i]) && PlainScan(c, n, i, i + 1, rule, nullptr))
                joined = true;
        }
        if (!joined)
            break;
    }
    return joinedSweeps;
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

int32_t ChainMerge(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena,
                   int32_t sweepLimit) {
    return RunSweeps<Chain_Rule, Chain_Indexes>(candidates, n, Chain_Rule{rowStep}, arena,
                                                sweepLimit);
}

bool ChainMergeSweep(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena) {
    return ChainMerge(candidates, n, rowStep, arena, 1) > 0;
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

int32_t AbsorbBackground(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena,
                         int32_t sweepLimit) {
    return RunSweeps<Absorb_Rule, Absorb_Indexes>(candidates, n, Absorb_Rule{rowStep}, arena,
                                                  sweepLimit);
}

bool AbsorbBackgroundSweep(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena) {
    return AbsorbBackground(candidates, n, rowStep, arena, 1) > 0;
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
    std::sort(c, c + n, CompareCandidateLeft);
    ChainMerge(c, n, params.rowStep, arena);
    ShapeFilter(c, n, params.aspect);
    AbsorbBackground(c, n, params.rowStep, arena);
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
    std::sort(c, c + active, CompareCandidateScore);
    AddCrowdingPenalty(c, active, n, arena);
    std::sort(c, c + active, CompareCandidateScore);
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
