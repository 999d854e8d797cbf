// The candidates of the locator's chain merge by the top rows of their end boxes. Two
// candidates can only be chained when their facing end boxes line up: their tops lie
// within a quarter of the smaller box height of each other. So the candidates that may
// join one candidate are found among the few rows near the tops of its own end boxes.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

class End_Box_Index {
public:
    // Indexes both end boxes of the candidates 0 .. n - 1 that are not removed, by their
    // top rows. Its tables come from stack B; returns false (and holds nothing) when they
    // do not fit.
    bool Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena);
    // Gives the tables back to stack B (with everything taken after them).
    void Release(Work_Arena *arena);

    // The least index from `from` to `to` of a candidate that has an end box whose top
    // lies in one of the two row spans (inclusive) and for which accept(index) holds; -1
    // when there is none. accept is asked about candidates in no particular order, but
    // never about one beyond an accepted one.
    // `base` (at most `from`) must not decrease from one call to the next: each row keeps
    // its place past the members before it, so that the rows are not searched anew.
    template <typename Accept>
    int32_t FirstAccepted(int32_t base, int32_t from, int32_t to, const int32_t spans[2][2],
                          Accept accept) const {
        int32_t found = -1;
        for (int32_t s = 0; s < 2; ++s) {
            const int32_t lo = spans[s][0] < 0 ? 0 : spans[s][0];
            const int32_t hi = spans[s][1] < m_rows ? spans[s][1] : m_rows - 1;
            for (int32_t r = lo; r <= hi; ++r) {
                // Rows of the second span that the first already covers are not read twice.
                if (s == 1 && r >= spans[0][0] && r <= spans[0][1])
                    continue;
                for (const int32_t *at = FirstMember(r, base, from), *end = RowEnd(r);
                     at < end && *at <= to; ++at) {
                    if (accept(*at)) {
                        found = *at;
                        to = found - 1;
                        break;
                    }
                }
            }
        }
        return found;
    }

private:
    // Row r's first member with an index of at least `from`, and the end of its members.
    const int32_t *FirstMember(int32_t r, int32_t base, int32_t from) const {
        const int32_t end = m_rowStart[r + 1];
        int32_t &passed = m_passed[r];
        while (passed < end && m_members[passed] < base)
            ++passed;
        int32_t at = passed;
        while (at < end && m_members[at] < from)
            ++at;
        return m_members + at;
    }
    const int32_t *RowEnd(int32_t r) const { return m_members + m_rowStart[r + 1]; }

    int32_t m_rows = 0;
    int32_t *m_passed = nullptr;   // per row: its first member not below the last base
    int32_t *m_rowStart = nullptr; // m_rows + 1 offsets into the members
    int32_t *m_members = nullptr;  // per row, the candidates by ascending index
    void *m_block = nullptr;
};

} // namespace lpr
