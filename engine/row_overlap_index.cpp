#include "engine/row_overlap_index.h"

#include <algorithm>
#include <limits>

#include "engine/order_by_key.h"

namespace lpr {
namespace {

// The top of a candidate that takes no part: below every row (walks end at rows of the
// image, far above it).
constexpr int32_t kNoRows = std::numeric_limits<int32_t>::max();

// Bands a span of rows reaches, clamped to the bands that exist.
void BandsOf(int32_t top, int32_t bottom, int32_t shift, int32_t bands, int32_t *first,
             int32_t *last) {
    *first = std::max(top, 0) >> shift;
    *last = std::min(std::max(bottom, 0) >> shift, bands - 1);
}

} // namespace

bool Row_Overlap_Index::Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena,
                              bool (*takesPart)(const Plate_Area &)) {
    // The rows of every candidate first (their block first in stack B, so that releasing it
    // gives back the lists too), and the lowest row of those taking part.
    const int64_t rowBytes = int64_t{8} * std::max(n, 1);
    if (rowBytes > std::numeric_limits<int32_t>::max())
        return false;
    m_block = ArenaAllocB(static_cast<int32_t>(rowBytes), arena);
    if (m_block == nullptr)
        return false;
    m_rows = static_cast<Rows *>(m_block);
    int32_t lowest = 0;
    for (int32_t k = 0; k < n; ++k) {
        const Plate_Area &c = candidates[k];
        // A candidate whose bottom lies above its top meets no rows and joins nothing.
        const bool indexed =
            c.removed == 0 && c.bottom >= c.top && (takesPart == nullptr || takesPart(c));
        m_rows[k] = Rows{indexed ? c.top : kNoRows, c.bottom};
        if (indexed)
            lowest = std::max(lowest, c.bottom);
    }
    // Bands of 16 rows, or taller where the image has more than 4096 rows.
    m_bandShift = 4;
    while ((lowest >> m_bandShift) + 1 > kMaxBands)
        ++m_bandShift;
    m_bands = (lowest >> m_bandShift) + 1;
    // Every candidate is listed in the bands it reaches (see BandsOf).
    const auto forEachBandEntry = [this, n](auto emit) {
        for (int32_t k = 0; k < n; ++k) {
            if (m_rows[k].top == kNoRows)
                continue;
            int32_t first, last;
            BandsOf(m_rows[k].top, m_rows[k].bottom, m_bandShift, m_bands, &first, &last);
            for (int32_t band = first; band <= last; ++band)
                emit(band, k);
        }
    };
    int64_t members = 0;
    forEachBandEntry([&members](int32_t, int32_t) { ++members; });
    // Bounded by 30,000 components over at most 256 bands, far inside 32 bits; checked
    // all the same.
    const int64_t listBytes = int64_t{4} * (m_bands + 1) + 4 * members;
    if (listBytes > std::numeric_limits<int32_t>::max() - rowBytes) {
        Release(arena);
        return false;
    }
    m_bandStart = static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(listBytes), arena));
    if (m_bandStart == nullptr) {
        Release(arena);
        return false;
    }
    m_members = m_bandStart + m_bands + 1;
    // Given in ascending index order, so every band's list is sorted.
    OrderByKey(m_bands, m_bandStart, m_members, forEachBandEntry);
    return true;
}

void Row_Overlap_Index::Release(Work_Arena *arena) {
    ArenaReleaseB(m_block, arena);
    m_block = nullptr;
}

bool Row_Overlap_Index::Meets(int32_t k, const Walk &walk) const {
    return m_rows[k].top <= walk.bottom && m_rows[k].bottom >= walk.top;
}

void Row_Overlap_Index::StartWalk(int32_t from, int32_t to, int32_t top, int32_t bottom,
                                  Walk *walk) const {
    walk->top = top;
    walk->bottom = bottom;
    walk->to = to;
    if (to - from < kDirectWalk) {
        walk->at = from;
        return;
    }
    walk->at = -1;
    BandsOf(top, bottom, m_bandShift, m_bands, &walk->firstBand, &walk->lastBand);
    if (bottom < top || bottom < 0)
        walk->lastBand = walk->firstBand - 1; // meets nothing
    for (int32_t band = walk->firstBand; band <= walk->lastBand; ++band) {
        const int32_t *begin = m_members + m_bandStart[band];
        const int32_t *end = m_members + m_bandStart[band + 1];
        walk->next[band - walk->firstBand] =
            static_cast<int32_t>(std::lower_bound(begin, end, from) - m_members);
    }
}

int32_t Row_Overlap_Index::Next(Walk *walk) const {
    const int32_t to = walk->to;
    if (walk->at >= 0) {
        for (int32_t k = walk->at; k <= to; ++k) {
            if (Meets(k, *walk)) {
                walk->at = k + 1;
                return k;
            }
        }
        walk->at = to + 1;
        return -1;
    }
    int32_t found = -1;
    for (int32_t band = walk->firstBand; band <= walk->lastBand; ++band) {
        int32_t &at = walk->next[band - walk->firstBand];
        const int32_t end = m_bandStart[band + 1];
        while (at < end && m_members[at] <= to && !Meets(m_members[at], *walk))
            ++at;
        if (at < end && m_members[at] <= to && (found < 0 || m_members[at] < found))
            found = m_members[at];
    }
    if (found < 0)
        return -1;
    // A candidate in several bands is passed in each.
    for (int32_t band = walk->firstBand; band <= walk->lastBand; ++band) {
        int32_t &at = walk->next[band - walk->firstBand];
        if (at < m_bandStart[band + 1] && m_members[at] == found)
            ++at;
    }
    return found;
}

void Row_Overlap_Index::Remove(int32_t k) {
    m_rows[k].top = kNoRows;
}

} // namespace lpr
