#include "engine/scan_end_index.h"

#include <algorithm>

namespace lpr {
namespace {

// Candidates per block, and blocks per group.
constexpr int32_t kBlockShift = 6;
constexpr int32_t kBlockSize = 1 << kBlockShift;
// How many candidates past the nearest place where a scan may end are looked at in turn
// before the blocks are: most scans end within a few dozen candidates.
constexpr int32_t kNearSteps = 64;
// Heights from this one up share one class.
constexpr int32_t kTallClass = 63;

// The least height h that fits a box of height ha: ha <= h + h / 2.
int32_t LeastFittingHeight(int32_t ha) {
    return (2 * ha + 2) / 3;
}

bool HeightsFit(int32_t ha, int32_t hb) {
    return (hb >> 1) <= ha && ha <= hb + (hb >> 1);
}

int32_t ClassOf(int32_t height) {
    return std::min(height, kTallClass);
}

// The classes lo .. hi (both within 0 .. kTallClass).
uint64_t ClassSpan(int32_t lo, int32_t hi) {
    const uint64_t upTo = hi == kTallClass ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
    return upTo & ~((uint64_t{1} << lo) - 1);
}

int32_t BlocksOf(int32_t count) {
    return (count + kBlockSize - 1) >> kBlockShift;
}

} // namespace

bool Scan_End_Index::Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena) {
    const int32_t leastLeft = n > 0 ? candidates[0].left : 0;
    const int32_t mostLeft = n > 0 ? candidates[n - 1].left : 0;
    const int64_t columns = int64_t{mostLeft} - leastLeft + 1;
    const int32_t blocks = BlocksOf(n);
    const int32_t groups = BlocksOf(blocks);
    const int64_t bytes = 4 * (2 * int64_t{n} + columns) + 8 * (int64_t{blocks} + groups) + 8;
    if (columns > int64_t{1} << 24 || bytes > ArenaFreeB(arena))
        return false;
    m_block = ArenaAllocB(static_cast<int32_t>(bytes), arena);
    if (m_block == nullptr)
        return false;
    m_n = n;
    m_leastLeft = leastLeft;
    m_mostLeft = mostLeft;
    // The 64-bit tables first, where the block is aligned.
    m_blockClasses = static_cast<uint64_t *>(m_block);
    m_groupClasses = m_blockClasses + blocks;
    m_left = reinterpret_cast<int32_t *>(m_groupClasses + groups);
    m_height = m_left + n;
    m_firstAtLeft = m_height + n;

    std::fill(m_blockClasses, m_blockClasses + blocks + groups, uint64_t{0});
    m_allClasses = 0;
    // Heights of candidates not removed; a negative one counts as none.
    int32_t maxHeight = 0;
    int32_t column = 0;
    for (int32_t k = 0; k < n; ++k) {
        const Plate_Area &c = candidates[k];
        const bool indexed = c.removed == 0 && c.bottom - c.top >= 0;
        m_left[k] = c.left;
        m_height[k] = indexed ? c.bottom - c.top : -1;
        if (indexed) {
            const uint64_t bit = uint64_t{1} << ClassOf(m_height[k]);
            m_blockClasses[k >> kBlockShift] |= bit;
            m_groupClasses[k >> (2 * kBlockShift)] |= bit;
            m_allClasses |= bit;
            maxHeight = std::max(maxHeight, m_height[k]);
        }
        for (; column <= c.left - leastLeft; ++column)
            m_firstAtLeft[column] = k;
    }
    m_maxHeight = maxHeight;
    return true;
}

void Scan_End_Index::Release(Work_Arena *arena) {
    ArenaReleaseB(m_block, arena);
    m_block = nullptr;
}

void Scan_End_Index::Remove(int32_t j) {
    m_height[j] = -1;
}

void Scan_End_Index::Grow(int32_t j, int32_t height) {
    if (height < 0)
        return; // a negative height counts as none, as when built
    m_height[j] = height;
    const uint64_t bit = uint64_t{1} << ClassOf(height);
    m_blockClasses[j >> kBlockShift] |= bit;
    m_groupClasses[j >> (2 * kBlockShift)] |= bit;
    m_allClasses |= bit;
    m_maxHeight = std::max(m_maxHeight, height);
}

int32_t Scan_End_Index::FirstLeftBeyond(int32_t from, int64_t x) const {
    if (x < m_leastLeft)
        return from;
    if (x >= m_mostLeft)
        return m_n;
    return std::max(from, m_firstAtLeft[x + 1 - m_leastLeft]);
}

int32_t Scan_End_Index::FirstOfClasses(int32_t from, int32_t limit, uint64_t classes) const {
    int32_t j = from;
    while (j < limit) {
        const int32_t block = j >> kBlockShift;
        const int32_t group = block >> kBlockShift;
        if ((m_groupClasses[group] & classes) == 0) {
            j = (group + 1) << (2 * kBlockShift);
            continue;
        }
        if ((m_blockClasses[block] & classes) == 0) {
            j = (block + 1) << kBlockShift;
            continue;
        }
        for (const int32_t blockEnd = std::min(limit, (block + 1) << kBlockShift); j < blockEnd;
             ++j) {
            if (m_height[j] >= 0 && ((classes >> ClassOf(m_height[j])) & 1) != 0)
                return j;
        }
    }
    return m_n;
}

int32_t Scan_End_Index::FirstEnd(int32_t from, int32_t height, int32_t right, int32_t k) const {
    return FirstEndBefore(from, m_n, height, right, k);
}

bool Scan_End_Index::EndsBefore(int32_t from, int32_t limit, int32_t height, int32_t right,
                                int32_t k) const {
    return FirstEndBefore(from, std::min(limit, m_n), height, right, k) < limit;
}

int32_t Scan_End_Index::FirstEndBefore(int32_t from, int32_t limit, int32_t height, int32_t right,
                                       int32_t k) const {
    // Heights that fit lie between two thirds of the height and twice it plus one.
    const int32_t least = std::max(0, LeastFittingHeight(height));
    const int32_t most = 2 * height + 1;
    if (least > most || height < 0)
        return m_n;
    const uint64_t classes = ClassSpan(ClassOf(least), ClassOf(most)) & m_allClasses;
    if (classes == 0)
        return m_n;
    // The lowest height that fits and is present: no candidate left of the gap allowed to
    // it can end the scan.
    int32_t lowest = least;
    while (((classes >> ClassOf(lowest)) & 1) == 0)
        ++lowest;
    int32_t j = FirstLeftBeyond(from, int64_t{right} + int64_t{2} * ((height + lowest) / 2) * k);
    const auto ends = [&](int32_t at) {
        const int32_t hj = m_height[at];
        return hj >= 0 && HeightsFit(height, hj) &&
               int64_t{m_left[at]} - right > int64_t{2} * ((height + hj) / 2) * k;
    };
    // Most scans end within a few dozen candidates; past those, only blocks holding a
    // height that fits are looked into.
    for (const int32_t near = std::min(limit, j + kNearSteps); j < near; ++j) {
        if (ends(j))
            return j;
    }
    for (; (j = FirstOfClasses(j, limit, classes)) < limit; ++j) {
        if (ends(j))
            return j;
    }
    return m_n;
}

} // namespace lpr
