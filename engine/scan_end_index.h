// Finds where the locator's merge scan for one candidate ends: at the first later candidate
// that is not removed, whose height fits the candidate's, and that starts too far right of
// it. The candidates' left edges and heights are kept in compact tables, with the first
// candidate at or right of every column; and every block of 64 candidates (and every block
// of 64 blocks) knows which heights it holds, so that where boxes of every height stand
// side by side the search passes over whole blocks without a fitting height.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

class Scan_End_Index {
public:
    // Indexes candidates 0 .. n - 1 that are not removed; they must be sorted by left edge.
    // Its tables come from stack B; returns false (and holds nothing) when they do not fit.
    bool Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena);
    // Gives the tables back to stack B (with everything taken after them).
    void Release(Work_Arena *arena);

    // The least index j >= from of a candidate still indexed with (hj >> 1) <= height <=
    // hj + (hj >> 1) and left_j - right > 2 ((height + hj) / 2) k; n when there is none.
    int32_t FirstEnd(int32_t from, int32_t height, int32_t right, int32_t k) const;
    // Whether FirstEnd(from, height, right, k) < limit; looks no further than limit.
    bool EndsBefore(int32_t from, int32_t limit, int32_t height, int32_t right, int32_t k) const;

    // Candidate j no longer takes part.
    void Remove(int32_t j);
    // Candidate j, not removed, has grown to the given height.
    void Grow(int32_t j, int32_t height);

    // The least index >= from whose left edge lies right of x.
    int32_t FirstLeftBeyond(int32_t from, int64_t x) const;
    // The greatest height of the candidates indexed.
    int32_t MaxHeight() const { return m_maxHeight; }

private:
    // FirstEnd, among the indexes below limit (at most n); n when none there ends the scan.
    int32_t FirstEndBefore(int32_t from, int32_t limit, int32_t height, int32_t right,
                           int32_t k) const;
    // The least index >= from, below limit (at most n), of a candidate indexed whose height
    // class is in `classes` (bit c: class c); n when there is none.
    int32_t FirstOfClasses(int32_t from, int32_t limit, uint64_t classes) const;

    int32_t m_n = 0;
    int32_t m_maxHeight = 0;
    int32_t m_leastLeft = 0;
    int32_t m_mostLeft = 0;
    int32_t *m_left = nullptr;        // per candidate
    int32_t *m_height = nullptr;      // per candidate; -1 when not indexed
    int32_t *m_firstAtLeft = nullptr; // per column from m_leastLeft: first index at or right
    // Height classes (the height, up to 63 for every taller one) of the candidates indexed
    // when built, per block of 64 candidates and per block of 64 blocks; a removed
    // candidate's class stays, so a block may claim one it no longer holds.
    uint64_t *m_blockClasses = nullptr;
    uint64_t *m_groupClasses = nullptr;
    uint64_t m_allClasses = 0; // of all the candidates indexed
    void *m_block = nullptr;
};

} // namespace lpr
