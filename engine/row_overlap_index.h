// Finds, among candidates kept in one array, the ones after a position whose rows meet a
// given span of rows, in ascending order. The locator's merges use it to skip the many
// candidates that stand beside a candidate but far above or below it, which can never
// join it.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

class Row_Overlap_Index {
public:
    // At most this many bands of rows: the band height grows with the image.
    static constexpr int32_t kMaxBands = 256;

    // Up to this many candidates between the ends of a walk, the walk looks at each of
    // them in turn rather than at the bands: fewer steps for the short walks of busy images.
    static constexpr int32_t kDirectWalk = 64;

    // A walk over the candidates whose rows meet one span, between two indexes.
    struct Walk {
        int32_t top;
        int32_t bottom;
        int32_t to;
        int32_t at; // direct walk: the next index to look at; -1 for a walk by bands
        int32_t firstBand;
        int32_t lastBand;
        int32_t next[kMaxBands]; // per band, the first member not yet passed
    };

    // Indexes the rows of candidates 0 .. n - 1 that are not removed (and, with a filter,
    // that it accepts). Its lists come from stack B; returns false (and holds nothing) when
    // they do not fit.
    bool Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena,
               bool (*takesPart)(const Plate_Area &) = nullptr);
    // Gives the lists back to stack B (with everything taken after them).
    void Release(Work_Arena *arena);

    // Starts a walk over the candidates from index `from` up to index `to` whose rows meet
    // top .. bottom (inclusive).
    void StartWalk(int32_t from, int32_t to, int32_t top, int32_t bottom, Walk *walk) const;
    // The next candidate of the walk, in ascending order; -1 when there is none.
    int32_t Next(Walk *walk) const;

    // Candidate k no longer takes part.
    void Remove(int32_t k);

private:
    bool Meets(int32_t k, const Walk &walk) const;

    // The rows are cut into bands of 2^m_bandShift rows; each band lists, in ascending
    // order, the candidates whose rows reach into it.
    // Per candidate its rows, side by side; one that takes no part has a top below every
    // row a walk reaches, so it meets none.
    struct Rows {
        int32_t top;
        int32_t bottom;
    };
    Rows *m_rows = nullptr;
    int32_t *m_bandStart = nullptr; // m_bands + 1 offsets into m_members
    int32_t *m_members = nullptr;
    int32_t m_bands = 0;
    int32_t m_bandShift = 0;
    void *m_block = nullptr;
};

} // namespace lpr
