// The candidates of the locator's chain merge by the top rows of their end boxes. Two
// candidates can only be chained when their facing end boxes line up: their tops lie
// within a quarter of the smaller box height of each other. So the candidates that may
// join one candidate are found among the few rows near the tops of its own end boxes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/context.h"

namespace lpr {

class End_Box_Index {
public:
    // Indexes both end boxes of the candidates 0 .. n - 1 that are not removed, by their
    // top rows. Its tables come from stack B; returns false (and holds nothing) when they
    // do not fit.
    bool Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena);
    // The same for the candidates at the given ascending indexes only.
    bool BuildOf(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                 Work_Arena *arena);
    // Gives the tables back to stack B (with everything taken after them).
    void Release(Work_Arena *arena);
    // Lets the next search start at any base again.
    void Rewind() { std::copy(m_rowStart, m_rowStart + 2 * m_rows, m_passed); }

    // The least index from `from` to `to` of a candidate of the given polarity that has an
    // end box whose top lies in one of the two row spans (inclusive) and for which
    // accept(index) holds; -1 when there is none. accept is asked about candidates in no
    // particular order, but never about one beyond an accepted one, and only about ones of
    // the polarity's side (dark, or not dark): it must check the polarity itself.
    // `base` (at most `from`) must not decrease from one call to the next: each row keeps
    // its place past the members before it, so that the rows are not searched anew.
    template <typename Accept>
    int32_t FirstAccepted(int32_t base, int32_t from, int32_t to, const int32_t spans[2][2],
                          uint8_t polarity, Accept accept) const {
        const int32_t *firstRow = m_rowStart + SideOf(polarity) * m_rows;
        int32_t *firstPassed = m_passed + SideOf(polarity) * m_rows;
        int32_t found = -1;
        const auto searchRows = [&](int32_t lo, int32_t hi) {
            lo = lo < 0 ? 0 : lo;
            hi = hi < m_rows ? hi : m_rows - 1;
            for (int32_t r = lo; r <= hi; ++r) {
                for (const int32_t *at = FirstMember(firstRow + r, firstPassed + r, base, from),
                                   *end = m_members + firstRow[r + 1];
                     at < end && *at <= to; ++at) {
                    if (accept(*at)) {
                        found = *at;
                        to = found - 1;
                        break;
                    }
                }
            }
        };
        searchRows(spans[0][0], spans[0][1]);
        // Rows of the second span that the first already covers are not read twice (mostly
        // both end boxes are one).
        if (spans[1][0] != spans[0][0] || spans[1][1] != spans[0][1]) {
            searchRows(spans[1][0], std::min(spans[1][1], spans[0][0] - 1));
            searchRows(std::max(spans[1][0], spans[0][1] + 1), spans[1][1]);
        }
        return found;
    }

private:
    // Dark candidates are listed apart from the others.
    static int32_t SideOf(uint8_t polarity) { return polarity == kPolarityDark ? 0 : 1; }

    // The first member with an index of at least `from` of the row whose offset stands at
    // `row`, whose place past the members below the last base stands at `passed`.
    const int32_t *FirstMember(const int32_t *row, int32_t *passed, int32_t base,
                               int32_t from) const {
        const int32_t end = row[1];
        while (*passed < end && m_members[*passed] < base)
            ++*passed;
        int32_t at = *passed;
        // Mostly the search starts at the base, where the row already stands.
        if (from > base) {
            while (at < end && m_members[at] < from)
                ++at;
        }
        return m_members + at;
    }

    int32_t m_rows = 0;            // rows per side
    int32_t *m_passed = nullptr;   // per side and row: its first member not below the last base
    int32_t *m_rowStart = nullptr; // 2 m_rows + 1 offsets into the members, dark side first
    int32_t *m_members = nullptr;  // per side and row, the candidates by ascending index
    void *m_block = nullptr;
};

} // namespace lpr
