// The plate locator's chain merge and background absorption: sweeps over the candidates,
// sorted by left edge, that join neighbours into one candidate until a sweep joins nothing.
#include <algorithm>
#include <cstdint>

#include "engine/candidate_basics.h"
#include "engine/end_box_index.h"
#include "engine/plate_locator.h"
#include "engine/plate_locator_steps.h"
#include "engine/scan_end_index.h"

namespace lpr {
namespace {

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

template <typename Rule> void JoinInto(Plate_Area *c, int32_t i, int32_t j, const Rule &rule) {
    rule.Join(c[i], c[j]);
    c[j].removed = 1;
}

// The scan for i, one candidate after the other. Returns whether it joined anything.
template <typename Rule> bool PlainScan(Plate_Area *c, int32_t n, int32_t i, const Rule &rule) {
    bool joined = false;
    for (int32_t j = i + 1; j < n; ++j) {
        const Scan_Step step = StepOf(c, i, j, rule);
        if (step == Scan_Step::kEnd)
            return joined;
        if (step == Scan_Step::kJoin) {
            JoinInto(c, i, j, rule);
            joined = true;
        }
    }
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
    // The least overlap of a join's columns: the smaller d below (its rows: half of it).
    static constexpr int32_t kLeastOverlap = 10;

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

// Whether j would join i: not removed, adjacent to i and joined by the rule.
bool WouldJoin(const Plate_Area *c, int32_t i, int32_t j, const Chain_Rule &rule) {
    bool misfit = false;
    return c[j].removed == 0 && c[j].polarity == c[i].polarity &&
           BoxesAdjacent(RectOf(c[i]), RectOf(c[j]), rule.rowStep, &misfit) &&
           rule.Joins(c[i], c[j]);
}

// The first candidate from `from` to `to` that the index lists and that would join i.
// Only candidates with an end box that lines up with one of i's can be aligned with i. -1
// when there is none.
int32_t FirstJoining(const End_Box_Index &boxes, const Plate_Area *c, int32_t i, int32_t from,
                     int32_t to, const Chain_Rule &rule) {
    const Plate_Area &a = c[i];
    return boxes.FirstAccepted(i + 1, from, to, a.rightEndBox, a.leftEndBox, a.polarity,
                               [&](int32_t j) { return WouldJoin(c, i, j, rule); });
}

// The tallest a candidate listed in `boxes` (as it stood when listed) can be and still line
// up with a: facing end boxes line up only when their tops, and their bottoms, lie within a
// quarter of the lower box's height of each other, so the other candidate's end box is at
// most a's taller end box and twice a quarter of it, and the candidate itself taller than
// that box by no more than the index says. No more than `tallest` either.
int32_t TallestAligned(const Plate_Area &a, const End_Box_Index &boxes, int32_t tallest) {
    const int64_t own = std::max({int32_t{0}, a.leftEndBox.bottom - a.leftEndBox.top,
                                  a.rightEndBox.bottom - a.rightEndBox.top});
    return static_cast<int32_t>(
        std::min<int64_t>(tallest, own + 2 * (own / 4) + boxes.MostOverEndBoxes()));
}

// The chain merge's sweeps for candidates sorted by left edge, which keep their left edges
// as they grow. Of the later candidates that would join i (not removed, adjacent, joined
// by the rule), the scan for i joins the first, unless a candidate that ends the scan comes
// before it; then i has grown and the same goes on after the joined one. A scan that joins
// nothing remembers that first one (or that there is none).
//
// In the next sweep i is the same (only its own scan changes it), and so is every later
// candidate but the ones that grew in the sweep before (each in its own scan) and the ones
// removed since. So while the remembered candidate stands, neither removed nor grown, the
// first that would join i now is the first grown one before it that would, or else the
// remembered one; whether the scan ends before it is asked only then. The scans of
// candidates that grew, and of those whose remembered candidate is gone, are done anew.
class Chain_Sweeps {
public:
    // After a sweep in which fewer than one candidate in this many grew, the few scans done
    // anew look at one candidate after the other: mostly that costs less than indexing them
    // all.
    static constexpr int32_t kSparse = 1024;
    // The index of all candidates is built anew once more than one in this many grew
    // since it was built.
    static constexpr int32_t kRebuildShare = 16;
    // Where fewer than one candidate in this many grew in the sweep before, the ones they
    // would join are marked at the start of the sweep: the other scans are not taken up
    // again among them.
    static constexpr int32_t kMarkedShare = 16;

    Chain_Sweeps(Plate_Area *c, int32_t n, int32_t rowStep, Work_Arena *arena)
        : m_c(c), m_n(n), m_rule{rowStep}, m_arena(arena) {}

    // Runs sweeps until one joins nothing or sweepLimit of them joined something, and tells
    // how many joined something; false (nothing changed) when its tables do not fit.
    bool Run(int32_t sweepLimit, int32_t *joinedSweeps) {
        // Ten tables of one entry per candidate.
        const int32_t count = std::max(m_n, 1);
        const int64_t bytes = int64_t{40} * count;
        if (bytes > ArenaFreeB(m_arena))
            return false;
        m_block = static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(bytes), m_arena));
        if (m_block == nullptr)
            return false;
        if (!m_ends.Build(m_c, m_n, m_arena)) {
            ArenaReleaseB(m_block, m_arena);
            return false;
        }
        m_first = m_block;
        m_grewIn = m_first + count;
        m_grown = m_grewIn + count;
        m_growing = m_grown + count;
        m_since = m_growing + count;
        m_sinceNext = m_since + count;
        m_joinable = m_sinceNext + count;
        m_joinableList = m_joinable + count;
        m_pending = m_joinableList + count;
        m_pendingNext = m_pending + count;
        std::fill(m_first, m_first + m_n, kScanAnew);
        std::fill(m_grewIn, m_grewIn + m_n, -1);
        std::fill(m_joinable, m_joinable + m_n, -1);
        for (int32_t k = 0; k < m_n; ++k) {
            if (m_c[k].removed == 0)
                m_widest = std::max(m_widest, Width(m_c[k]));
        }
        int32_t joined = 0;
        while (joined < sweepLimit && Sweep(joined))
            ++joined;
        if (m_allKept)
            m_all.Release(m_arena);
        m_ends.Release(m_arena);
        ArenaReleaseB(m_block, m_arena);
        *joinedSweeps = joined;
        return true;
    }

private:
    // m_first of a candidate whose scan must be done anew.
    static constexpr int32_t kScanAnew = -1;

    // Sweep number `sweep` (from 0); returns whether anything grew.
    bool Sweep(int32_t sweep) {
        m_sweep = sweep;
        m_grownIndexed = false;
        if (m_allKept)
            KeepAllUpToDate();
        // The refresh of the index of all may have made the index of the grown ones.
        if (!m_grownIndexed)
            m_grownIndexed =
                m_grownCount > 0 && m_grownBoxes.BuildOf(m_c, m_grown, m_grownCount, m_arena);
        m_allTried = m_allKept;
        m_allIndexed = m_allKept;
        m_plainSteps = 0;
        m_nextGrown = 0;
        m_grownTallest = 0;
        for (int32_t g = 0; g < m_grownCount; ++g)
            m_grownTallest = std::max(m_grownTallest, Height(m_c[m_grown[g]]));
        m_marked = m_grownIndexed && m_allKept && int64_t{m_grownCount} * kMarkedShare < m_n;
        if (m_marked)
            MarkJoinable(sweep);
        int32_t growingCount = 0;
        int32_t pendingCount = 0;
        const auto visit = [&](int32_t i) {
            if (m_c[i].removed != 0)
                return;
            if (m_first[i] == kScanAnew ? Scan(i, i + 1) : Resume(i, sweep)) {
                m_growing[growingCount++] = i;
                m_grewIn[i] = sweep;
                m_first[i] = kScanAnew;
            }
            if (m_first[i] != m_n)
                m_pendingNext[pendingCount++] = i;
        };
        if (m_marked) {
            // A candidate that none would join, and that none grown would join, keeps its
            // scan: only the pending and the marked ones are visited, in ascending order.
            std::sort(m_joinableList, m_joinableList + m_joinableCount);
            int32_t p = 0;
            int32_t q = 0;
            while (p < m_pendingCount || q < m_joinableCount) {
                const int32_t pending = p < m_pendingCount ? m_pending[p] : m_n;
                const int32_t joinable = q < m_joinableCount ? m_joinableList[q] : m_n;
                const int32_t i = std::min(pending, joinable);
                p += pending == i ? 1 : 0;
                q += joinable == i ? 1 : 0;
                visit(i);
            }
        } else {
            for (int32_t i = 0; i < m_n; ++i)
                visit(i);
        }
        std::swap(m_pending, m_pendingNext);
        m_pendingCount = pendingCount;
        // Given back in the reverse order of taking.
        if (m_allIndexed && !m_allKept)
            m_all.Release(m_arena);
        if (m_grownIndexed)
            m_grownBoxes.Release(m_arena);
        if (m_sinceIndexed)
            m_sinceBoxes.Release(m_arena);
        m_sinceIndexed = false;
        std::swap(m_grown, m_growing);
        m_grownCount = growingCount;
        return growingCount > 0;
    }

    // The scan for i, unchanged since its last scan, which joined nothing.
    bool Resume(int32_t i, int32_t sweep) {
        const int32_t remembered = m_first[i];
        if (!m_grownIndexed || (remembered < m_n && (m_c[remembered].removed != 0 ||
                                                     m_grewIn[remembered] == sweep - 1)))
            return Scan(i, i + 1);
        // Often no candidate that grew stands between i and the remembered one, or within
        // reach of i, or none would join i (where those that would are marked).
        while (m_nextGrown < m_grownCount && m_grown[m_nextGrown] <= i)
            ++m_nextGrown;
        int32_t grown = -1;
        if (m_nextGrown < m_grownCount && m_grown[m_nextGrown] < remembered &&
            (!m_marked || m_joinable[i] == sweep)) {
            const int32_t to = std::min(
                LastInReach(i, i + 1, TallestAligned(m_c[i], m_grownBoxes, m_grownTallest)),
                remembered - 1);
            if (m_grown[m_nextGrown] <= to)
                grown = FirstJoining(m_grownBoxes, m_c, i, i + 1, to, m_rule);
        }
        const int32_t found = grown >= 0 ? grown : remembered;
        if (found >= m_n ||
            m_ends.EndsBefore(i + 1, found, Height(m_c[i]), m_c[i].right, m_rule.rowStep)) {
            m_first[i] = found;
            return false;
        }
        JoinPair(i, found);
        Scan(i, found + 1);
        return true;
    }

    // Marks (with the sweep's number) each candidate that one grown in the sweep before
    // would join now, looking from each of those back at the candidates listed with an end
    // box lining up with one of its own. One that would join i lies within reach of i's
    // right edge; so i's left edge lies no further left than the widest candidate's width
    // from there. Each candidate is listed as it stands now in the index of all, or in the
    // index of the ones grown since the index of all was built. Until the scan for i, i and
    // the grown candidates after it change only by being removed: the marks hold there.
    void MarkJoinable(int32_t sweep) {
        m_joinableCount = 0;
        for (int32_t g = 0; g < m_grownCount; ++g) {
            const int32_t j = m_grown[g];
            const Plate_Area &b = m_c[j];
            const int64_t gap =
                int64_t{2} * ((m_ends.MaxHeight() + Height(b)) / 2) * m_rule.rowStep;
            const int32_t from = m_ends.FirstLeftBeyond(0, b.left - gap - m_widest - 1);
            const auto mark = [&](int32_t i) {
                if (m_joinable[i] != sweep && WouldJoin(m_c, i, j, m_rule)) {
                    m_joinable[i] = sweep;
                    m_joinableList[m_joinableCount++] = i;
                }
            };
            m_all.ForEachLiningUp(from, j - 1, b.leftEndBox, b.rightEndBox, b.polarity, mark);
            if (m_sinceIndexed)
                m_sinceBoxes.ForEachLiningUp(from, j - 1, b.leftEndBox, b.rightEndBox, b.polarity,
                                             mark);
        }
    }

    // The scan for i from candidate `from` on; returns whether it joined anything.
    bool Scan(int32_t i, int32_t from) {
        if (!AllIndexed())
            return PlainScanFrom(i, from);
        const Plate_Area &a = m_c[i];
        bool joined = false;
        while (from < m_n) {
            const int32_t found = FirstJoiningAny(i, from);
            if (found < 0)
                break;
            if (m_ends.EndsBefore(from, found, Height(a), a.right, m_rule.rowStep)) {
                m_first[i] = found;
                return joined;
            }
            JoinPair(i, found);
            joined = true;
            from = found + 1;
        }
        m_first[i] = m_n;
        return joined;
    }

    // FirstJoining among all candidates from `from` on, asking the index of all and, where
    // it is kept from a sweep before, the index of the ones grown since (the index of all
    // lists them where they stood when it was built). Each index is searched only as far as
    // a candidate it lists may reach i.
    int32_t FirstJoiningAny(int32_t i, int32_t from) {
        const int32_t grown =
            m_sinceIndexed ? FirstJoiningInReach(m_sinceBoxes, i, from, m_n - 1) : -1;
        const int32_t found = FirstJoiningInReach(m_all, i, from, grown >= 0 ? grown - 1 : m_n - 1);
        return found >= 0 ? found : grown;
    }

    // FirstJoining among the candidates from `from` to `to` listed in `boxes` that may
    // stand close enough right of i to join it.
    int32_t FirstJoiningInReach(const End_Box_Index &boxes, int32_t i, int32_t from,
                                int32_t to) const {
        to = std::min(to, LastInReach(i, from, TallestAligned(m_c[i], boxes, m_ends.MaxHeight())));
        return to < from ? -1 : FirstJoining(boxes, m_c, i, from, to, m_rule);
    }

    // At the start of a sweep, with the index of all kept (lowest in stack B of the tables
    // taken in sweeps): adds the candidates grown in the sweep before to the ones grown
    // since it was built and indexes those, or, once they are many, refreshes it (or builds
    // it anew where that does not fit). Where the tables do not fit, it is no longer kept.
    void KeepAllUpToDate() {
        const int32_t *sinceEnd = std::set_union(m_since, m_since + m_sinceCount, m_grown,
                                                 m_grown + std::max(m_grownCount, 0), m_sinceNext);
        m_sinceCount = static_cast<int32_t>(sinceEnd - m_sinceNext);
        std::swap(m_since, m_sinceNext);
        if (int64_t{m_sinceCount} * kRebuildShare > m_n) {
            // The candidates grown since are mostly the ones grown in the sweep before: then
            // their index, made for the refresh, is the sweep's index of those.
            const bool sinceGrown = m_sinceCount == m_grownCount;
            End_Box_Index spare;
            End_Box_Index *const fresh = sinceGrown ? &m_grownBoxes : &spare;
            if (m_all.Refresh(m_c, m_since, m_sinceCount, m_grewIn, m_allBuiltIn, fresh, m_arena)) {
                m_grownIndexed = sinceGrown;
                if (!sinceGrown)
                    spare.Release(m_arena);
            } else {
                m_all.Release(m_arena);
                m_allKept = m_all.Build(m_c, m_n, m_arena);
            }
            m_allBuiltIn = m_sweep;
            m_sinceCount = 0;
            return;
        }
        m_all.Rewind();
        m_sinceIndexed =
            m_sinceCount > 0 && m_sinceBoxes.BuildOf(m_c, m_since, m_sinceCount, m_arena);
        if (m_sinceCount > 0 && !m_sinceIndexed) {
            m_all.Release(m_arena);
            m_allKept = false;
        }
    }

    // The scan one candidate after the other; its first joining candidate is not known.
    bool PlainScanFrom(int32_t i, int32_t from) {
        bool joined = false;
        for (int32_t j = from; j < m_n; ++j) {
            ++m_plainSteps;
            const Scan_Step step = StepOf(m_c, i, j, m_rule);
            if (step == Scan_Step::kEnd)
                break;
            if (step == Scan_Step::kJoin) {
                JoinPair(i, j);
                joined = true;
            }
        }
        m_first[i] = kScanAnew;
        return joined;
    }

    // The last candidate from `from` on that may stand close enough right of i, when none
    // is taller than `tallest`.
    int32_t LastInReach(int32_t i, int32_t from, int32_t tallest) const {
        const Plate_Area &a = m_c[i];
        const int64_t gap = int64_t{2} * ((Height(a) + tallest) / 2) * m_rule.rowStep;
        return m_ends.FirstLeftBeyond(from, a.right + gap) - 1;
    }

    void JoinPair(int32_t i, int32_t j) {
        JoinInto(m_c, i, j, m_rule);
        m_grewIn[j] = m_sweep;
        m_widest = std::max(m_widest, Width(m_c[i]));
        m_ends.Remove(j);
        m_ends.Grow(i, Height(m_c[i]));
    }

    // Whether the index of all candidates is there, built once a sweep where it pays.
    bool AllIndexed() {
        if (!m_allTried) {
            // Where candidates crowd (a narrow strip), a few scans look at as many as the
            // index reads: from there on the index pays.
            const bool sparse =
                m_grownCount >= 0 && int64_t{m_grownCount} * kSparse < m_n && m_plainSteps < m_n;
            if (sparse)
                return false;
            m_allTried = true;
            m_allIndexed = m_all.Build(m_c, m_n, m_arena);
            m_allBuiltIn = m_sweep;
            // Kept across the sweeps where nothing of a sweep lies below it in stack B.
            m_allKept = m_allIndexed && !m_grownIndexed;
            m_sinceCount = 0;
        }
        return m_allIndexed;
    }

    Plate_Area *m_c;
    int32_t m_n;
    Chain_Rule m_rule;
    Work_Arena *m_arena;
    // Heights and left edges of the candidates, kept up to date across the sweeps.
    Scan_End_Index m_ends;
    // The end boxes of all candidates as they stood when it was built, and of the ones that
    // grew in the sweep before as they stand at the start of the sweep.
    End_Box_Index m_all;
    End_Box_Index m_grownBoxes;
    End_Box_Index m_sinceBoxes; // of the candidates grown since the index of all was built
    bool m_allKept = false;     // the index of all is kept from sweep to sweep
    int32_t m_allBuiltIn = 0;   // the sweep at whose state the index of all lists them
    bool m_sinceIndexed = false;
    bool m_allTried = false;
    bool m_allIndexed = false;
    int64_t m_plainSteps = 0; // candidates looked at one by one in this sweep
    bool m_grownIndexed = false;
    int32_t *m_block = nullptr;
    int32_t *m_first = nullptr; // per candidate: the first that would join it; m_n: none
    // Per candidate: the last sweep in which it grew or was joined into another, or -1.
    int32_t *m_grewIn = nullptr;
    int32_t *m_grown = nullptr;     // the candidates that grew in the sweep before, ascending
    int32_t *m_growing = nullptr;   // the ones growing in this sweep
    int32_t m_grownCount = -1;      // -1 before the first sweep
    int32_t m_nextGrown = 0;        // the first of them after the candidate scanning
    int32_t m_grownTallest = 0;     // the greatest height among them
    int32_t *m_since = nullptr;     // the candidates grown since the index of all was built
    int32_t *m_sinceNext = nullptr; // room for the next of them
    int32_t m_sinceCount = 0;
    // Per candidate: the last sweep in which a candidate grown in the sweep before was
    // found to join it, where such are marked (m_marked) at the start of a sweep.
    int32_t *m_joinable = nullptr;
    int32_t *m_joinableList = nullptr; // the ones marked in this sweep
    int32_t m_joinableCount = 0;
    // The candidates whose scan, after the sweep before, is to be done anew or remembers a
    // candidate that would join (one past which the scan ended), ascending.
    int32_t *m_pending = nullptr;
    int32_t *m_pendingNext = nullptr; // room for the ones after this sweep
    int32_t m_pendingCount = 0;
    bool m_marked = false;
    int32_t m_widest = 0; // the greatest width among the candidates
    int32_t m_sweep = 0;  // the sweep going on
};

// The absorption's sweeps for candidates sorted by left edge, which keep their left edges
// as they grow. Only chains (three components or more) absorb or are absorbed, and none
// becomes one during the absorption.
//
// The scan for i absorbs the first later candidate that is not removed, adjacent to i and
// joined by the rule, unless a candidate that ends the scan comes before it. A joined j
// overlaps i's columns by at least kLeastOverlap, so its left edge lies at least that far
// left of i's right edge: the scan absorbs nothing past that column (its reach). Up to
// there every candidate stands left of i's right edge, so one whose height fits i's (not
// negative, when i's is not) is adjacent and none ends the scan before the reach; and
// where i's height is negative, the rule joins nothing. So the scan for i absorbs the first
// chain up to its reach that is not removed and that the rule joins.
//
// A chain absorbs once and then scans no more. One that absorbed nothing is the same in
// the next sweep, and so are the chains up to its reach, but for the ones removed since and
// the ones that grew in the sweep before (each in its own scan, after i's): only those can
// now be absorbed by it. So the first sweep scans the chains, and each sweep after it looks
// only at the chains still scanning and, for each, at the chains grown in the sweep before.
class Absorb_Sweeps {
public:
    Absorb_Sweeps(Plate_Area *c, int32_t n, int32_t rowStep, Work_Arena *arena)
        : m_c(c), m_n(n), m_rule{rowStep}, m_arena(arena) {}

    // Runs sweeps until one absorbs nothing or sweepLimit of them absorbed something, and
    // tells how many absorbed something; false (nothing changed) when its lists do not fit.
    bool Run(int32_t sweepLimit, int32_t *joinedSweeps) {
        int32_t chains = 0;
        for (int32_t k = 0; k < m_n; ++k)
            chains += IsChain(m_c[k]) ? 1 : 0;
        // Three lists of chains: the ones scanning, and the ones grown in the sweep before
        // and in this one.
        const int64_t bytes = int64_t{12} * std::max(chains, 1);
        if (bytes > ArenaFreeB(m_arena))
            return false;
        auto *block = static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(bytes), m_arena));
        if (block == nullptr)
            return false;
        m_scanning = block;
        m_grown = m_scanning + chains;
        m_growing = m_grown + chains;
        for (int32_t k = 0; k < m_n; ++k) {
            if (IsChain(m_c[k]))
                m_scanning[m_scanningCount++] = k;
        }
        int32_t joined = 0;
        while (joined < sweepLimit && Sweep(joined == 0))
            ++joined;
        ArenaReleaseB(block, m_arena);
        *joinedSweeps = joined;
        return true;
    }

private:
    static bool IsChain(const Plate_Area &c) { return c.removed == 0 && Absorb_Rule::Joinable(c); }

    // A sweep: the first one scans the chains, the later ones the chains grown in the sweep
    // before. Returns whether anything was absorbed.
    bool Sweep(bool first) {
        int32_t growingCount = 0;
        int32_t stillScanning = 0;
        int32_t g = 0;
        // The list of chains is written over itself as it is read, keeping the ones that
        // still scan; in the first sweep the scans read ahead of what is written.
        for (int32_t at = 0; at < m_scanningCount; ++at) {
            const int32_t i = m_scanning[at];
            Plate_Area &a = m_c[i];
            if (a.removed != 0 || !Absorb_Rule::Scans(a))
                continue;
            const int64_t reach = int64_t{a.right} - Absorb_Rule::kLeastOverlap;
            int32_t absorbed = -1;
            if (first) {
                for (int32_t q = at + 1; q < m_scanningCount && m_c[m_scanning[q]].left <= reach;
                     ++q) {
                    if (Absorbs(a, m_scanning[q])) {
                        absorbed = m_scanning[q];
                        break;
                    }
                }
            } else {
                while (g < m_grownCount && m_grown[g] <= i)
                    ++g;
                for (int32_t h = g; h < m_grownCount && m_c[m_grown[h]].left <= reach; ++h) {
                    if (Absorbs(a, m_grown[h])) {
                        absorbed = m_grown[h];
                        break;
                    }
                }
            }
            if (absorbed >= 0) {
                JoinInto(m_c, i, absorbed, m_rule);
                m_growing[growingCount++] = i;
            } else {
                m_scanning[stillScanning++] = i;
            }
        }
        m_scanningCount = stillScanning;
        std::swap(m_grown, m_growing);
        m_grownCount = growingCount;
        return growingCount > 0;
    }

    // Most chains within reach stand in other rows: whether the rows overlap by the least
    // a join needs is asked first.
    bool Absorbs(const Plate_Area &a, int32_t j) const {
        const Plate_Area &b = m_c[j];
        return std::min(a.bottom, b.bottom) - std::max(a.top, b.top) >=
                   Absorb_Rule::kLeastOverlap / 2 &&
               b.removed == 0 && Absorb_Rule::Joins(a, b);
    }

    Plate_Area *m_c;
    int32_t m_n;
    Absorb_Rule m_rule;
    Work_Arena *m_arena;
    int32_t *m_scanning = nullptr; // the chains that may scan, ascending
    int32_t m_scanningCount = 0;
    int32_t *m_grown = nullptr;   // the chains that grew in the sweep before, ascending
    int32_t *m_growing = nullptr; // the ones growing in this sweep
    int32_t m_grownCount = 0;
};

// Sweeps of the rule's kind looking at one pair after the other.
template <typename Rule>
int32_t PlainSweeps(Plate_Area *c, int32_t n, const Rule &rule, int32_t sweepLimit) {
    int32_t joinedSweeps = 0;
    for (; joinedSweeps < sweepLimit; ++joinedSweeps) {
        bool joined = false;
        for (int32_t i = 0; i < n; ++i) {
            if (c[i].removed == 0 && Rule::Scans(c[i]) && PlainScan(c, n, i, rule))
                joined = true;
        }
        if (!joined)
            break;
    }
    return joinedSweeps;
}

} // namespace

int32_t ChainMerge(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena,
                   int32_t sweepLimit) {
    int32_t joinedSweeps = 0;
    if (arena != nullptr && SortedByLeft(candidates, n) &&
        Chain_Sweeps(candidates, n, rowStep, arena).Run(sweepLimit, &joinedSweeps))
        return joinedSweeps;
    return PlainSweeps(candidates, n, Chain_Rule{rowStep}, sweepLimit);
}

bool ChainMergeSweep(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena) {
    return ChainMerge(candidates, n, rowStep, arena, 1) > 0;
}

int32_t AbsorbBackground(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena,
                         int32_t sweepLimit) {
    // A negative row step would let a scan end left of the reach.
    int32_t joinedSweeps = 0;
    if (arena != nullptr && rowStep >= 0 && SortedByLeft(candidates, n) &&
        Absorb_Sweeps(candidates, n, rowStep, arena).Run(sweepLimit, &joinedSweeps))
        return joinedSweeps;
    return PlainSweeps(candidates, n, Absorb_Rule{rowStep}, sweepLimit);
}

bool AbsorbBackgroundSweep(Plate_Area *candidates, int32_t n, int32_t rowStep, Work_Arena *arena) {
    return AbsorbBackground(candidates, n, rowStep, arena, 1) > 0;
}

} // namespace lpr
