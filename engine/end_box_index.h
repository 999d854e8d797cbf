// The end boxes of the locator's chain merge candidates, by the rows where a box may stand
// that lines up with them. Two candidates can only be chained when their facing end boxes
// line up: their tops, and their bottoms, lie within a quarter of the lower box's height of
// each other. So each end box is listed in every row within a quarter of its own height of
// its top, and the end boxes that may line up with one box are found in the row of its top.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/candidate_pairs.h"
#include "engine/context.h"

namespace lpr {

class End_Box_Index {
public:
    // Indexes both end boxes of the candidates 0 .. n - 1 that are not removed. Its tables
    // come from stack B; returns false (and holds nothing) when they do not fit.
    bool Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena);
    // The same for the candidates at the given ascending indexes only.
    bool BuildOf(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                 Work_Arena *arena);
    // Brings the index, built from the candidates not removed as they stood when the sweep
    // `since` began, up to date: drops the entries of each candidate k with changedIn[k] >=
    // since (the ones removed or grown since), and lists the candidates at the given
    // ascending indexes (all of those still standing) as they stand now. Each row is the
    // old one so filtered, merged with theirs: cheaper than gathering every box again when
    // few changed. The most by which a candidate is taller than an end box is the greater
    // of the old and the new ones'. The new tables are taken from stack B above the old
    // ones (given back with them), and `fresh` is left built of those candidates above
    // them (for the caller to release). Returns false (the index as it was, nothing taken)
    // when the tables do not fit.
    bool Refresh(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                 const int32_t *changedIn, int32_t since, End_Box_Index *fresh, Work_Arena *arena);
    // Gives the tables back to stack B (with everything taken after them).
    void Release(Work_Arena *arena);
    // Lets the next search start at any base again.
    void Rewind() { std::copy(m_rowStart, m_rowStart + 2 * m_rows, m_passed); }
    // The most by which a candidate listed was taller than one of its end boxes listed,
    // when it was listed.
    int32_t MostOverEndBoxes() const { return m_mostOverEndBoxes; }

    // The least index from `from` to `to` of a candidate of the given polarity that had an
    // end box lining up with `own` or `other` when it was listed and for which accept(index)
    // holds; -1 when there is none. accept is asked about candidates in no particular order
    // (some more than once), but never about one beyond an accepted one, and only about ones
    // of the polarity's side (dark, or not dark): it must check the polarity itself.
    // `base` (at most `from`) must not decrease from one call to the next: each row keeps
    // its place past the members before it, so that the rows are not searched anew. `to`
    // (here and below) lies below the largest int32.
    template <typename Accept>
    int32_t FirstAccepted(int32_t base, int32_t from, int32_t to, const VX_RECT &own,
                          const VX_RECT &other, uint8_t polarity, Accept accept) const {
        const int32_t side = SideOf(polarity);
        int32_t found = -1;
        // The row of box's top, for end boxes lining up with box or (when `both`) with
        // `other` of the same top.
        const auto searchRow = [&](const VX_RECT &box, bool both) {
            const int32_t r = box.top - m_lowestRow;
            if (r < 0 || r >= m_rows)
                return;
            const int32_t row = side * m_rows + r;
            for (const Entry *at = FirstMember(row, base, from); at->index <= to; ++at) {
                const VX_RECT listed{0, at->top, 0, at->bottom};
                if ((EndBoxesLineUp(box, listed) || (both && EndBoxesLineUp(other, listed))) &&
                    accept(at->index)) {
                    found = at->index;
                    to = found - 1;
                    break;
                }
            }
        };
        ForRowsOf(own, other, searchRow);
        return found;
    }

    // Calls visit(index) for every candidate from `from` to `to` of the polarity's side that
    // had an end box lining up with `own` or `other` when it was listed (some more than
    // once), in no particular order. Leaves the rows' places as they are.
    template <typename Visit>
    void ForEachLiningUp(int32_t from, int32_t to, const VX_RECT &own, const VX_RECT &other,
                         uint8_t polarity, Visit visit) const {
        const int32_t side = SideOf(polarity);
        ForRowsOf(own, other, [&](const VX_RECT &box, bool both) {
            const int32_t r = box.top - m_lowestRow;
            if (r < 0 || r >= m_rows)
                return;
            const int32_t row = side * m_rows + r;
            const Entry *const rowEntries = m_members + m_rowStart[row];
            for (const Entry *at = std::lower_bound(
                     rowEntries, rowEntries + (m_rowStart[row + 1] - m_rowStart[row]), from,
                     [](const Entry &entry, int32_t index) { return entry.index < index; });
                 at->index <= to; ++at) {
                const VX_RECT listed{0, at->top, 0, at->bottom};
                if (EndBoxesLineUp(box, listed) || (both && EndBoxesLineUp(other, listed)))
                    visit(at->index);
            }
        });
    }

private:
    // An end box listed: its candidate, top and bottom.
    struct Entry {
        int32_t index;
        int32_t top;
        int32_t bottom;
    };
    // The entry each row ends on: past every index, lining up with no box.
    static constexpr Entry kRowEnd{std::numeric_limits<int32_t>::max(), 0, -1};

    // An end box gathered for listing: the rows above and below its top it is listed in,
    // its side (once the rows are counted, its first row instead) and its entry.
    struct Listed_Box {
        int32_t reach;
        int32_t sideOrRow;
        Entry entry;
    };

    // Calls search(box, both) for the row of the top of each of two end boxes: where both
    // have one top, once for both; where they are one box (mostly), once.
    template <typename Search>
    static void ForRowsOf(const VX_RECT &own, const VX_RECT &other, Search search) {
        const bool two = !SameBox(own, other);
        search(own, two && other.top == own.top);
        if (two && other.top != own.top)
            search(other, false);
    }

    // Dark candidates are listed apart from the others.
    static int32_t SideOf(uint8_t polarity) { return polarity == kPolarityDark ? 0 : 1; }
    // Lays out the tables for `rows` rows per side from `tables` on: the row starts, the
    // rows' places, then the entries.
    void PlaceTables(void *tables, int64_t rows);
    // The entries of a side and image row, ending on the row end; an empty row outside.
    const Entry *RowOf(int32_t side, int32_t imageRow) const;
    static bool SameBox(const VX_RECT &a, const VX_RECT &b) {
        return a.top == b.top && a.bottom == b.bottom;
    }

    // The first member with an index of at least `from` of the given row (side and row
    // together), past the members below the last base.
    const Entry *FirstMember(int32_t row, int32_t base, int32_t from) const {
        int32_t &passed = m_passed[row];
        while (m_members[passed].index < base)
            ++passed;
        const Entry *at = m_members + passed;
        // Mostly the search starts at the base, where the row already stands.
        if (from > base) {
            while (at->index < from)
                ++at;
        }
        return at;
    }

    int32_t m_lowestRow = 0; // the image row of the first row of each side
    int32_t m_rows = 0;      // rows per side
    int32_t m_mostOverEndBoxes = 0;
    int32_t *m_passed = nullptr; // per side and row: its first member not below the last base
    // 2 m_rows + 1 offsets into the members, dark side first, and one spare for building.
    // Each row ends on an entry whose index is the largest int32, past every `to`.
    int32_t *m_rowStart = nullptr;
    Entry *m_members = nullptr; // per side and row, the end boxes by ascending index
    // The boxes gathered for building, then the tables (which a refresh takes anew above).
    void *m_block = nullptr;
};

} // namespace lpr
