#include "engine/scan_end_index.h"

#include <algorithm>
#include <limits>

#include "engine/order_by_key.h"

namespace lpr {
namespace {

// How many candidates past the nearest place where a scan may end are looked at in turn
// before the heights are searched: most scans end within a few dozen candidates.
constexpr int32_t kNearSteps = 64;

// The least height h that fits a box of height ha: ha <= h + h / 2.
int32_t LeastFittingHeight(int32_t ha) {
    return (2 * ha + 2) / 3;
}

bool HeightsFit(int32_t ha, int32_t hb) {
    return (hb >> 1) <= ha && ha <= hb + (hb >> 1);
}

} // namespace

bool Scan_End_Index::Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena) {
    int32_t maxHeight = 0;
    for (int32_t k = 0; k < n; ++k) {
        const Plate_Area &c = candidates[k];
        if (c.removed == 0)
            maxHeight = std::max(maxHeight, c.bottom - c.top);
    }
    const int32_t leastLeft = n > 0 ? candidates[0].left : 0;
    const int32_t mostLeft = n > 0 ? candidates[n - 1].left : 0;
    const int64_t columns = int64_t{mostLeft} - leastLeft + 1;
    // One more member slot past the last, so that a skip can land there.
    const int64_t words = 3 * int64_t{n} + columns + (int64_t{maxHeight} + 2) + 4 * int64_t{n} + 1;
    if (columns > int64_t{1} << 24 || 4 * words > ArenaFreeB(arena))
        return false;
    m_block = ArenaAllocB(static_cast<int32_t>(4 * words), arena);
    if (m_block == nullptr)
        return false;
    m_n = n;
    m_maxHeight = maxHeight;
    m_leastLeft = leastLeft;
    m_mostLeft = mostLeft;
    m_left = static_cast<int32_t *>(m_block);
    m_height = m_left + n;
    m_memberOf = m_height + n;
    m_firstAtLeft = m_memberOf + n;
    m_bucketStart = m_firstAtLeft + columns;
    m_index = m_bucketStart + maxHeight + 2;
    m_memberLeft = m_index + n;
    m_skip = m_memberLeft + n;

    const auto indexed = [](const Plate_Area &c) {
        return c.removed == 0 && c.bottom - c.top >= 0;
    };
    int32_t column = 0;
    for (int32_t k = 0; k < n; ++k) {
        const Plate_Area &c = candidates[k];
        m_left[k] = c.left;
        m_height[k] = indexed(c) ? c.bottom - c.top : -1;
        m_memberOf[k] = -1;
        for (; column <= c.left - leastLeft; ++column)
            m_firstAtLeft[column] = k;
    }
    // Given in ascending index order, so every height's members are sorted.
    OrderByKey(maxHeight + 1, m_bucketStart, m_index, [this, n](auto emit) {
        for (int32_t k = 0; k < n; ++k) {
            if (m_height[k] >= 0)
                emit(m_height[k], k);
        }
    });
    const int32_t members = m_bucketStart[maxHeight + 1];
    for (int32_t at = 0; at < members; ++at) {
        m_memberLeft[at] = m_left[m_index[at]];
        m_memberOf[m_index[at]] = at;
    }
    for (int32_t at = 0; at <= members; ++at)
        m_skip[at] = at;
    return true;
}

void Scan_End_Index::Release(Work_Arena *arena) {
    ArenaReleaseB(m_block, arena);
    m_block = nullptr;
}

int32_t Scan_End_Index::NextPresent(int32_t at) const {
    int32_t root = at;
    while (m_skip[root] != root)
        root = m_skip[root];
    while (m_skip[at] != root) {
        const int32_t next = m_skip[at];
        m_skip[at] = root;
        at = next;
    }
    return root;
}

void Scan_End_Index::Remove(int32_t j) {
    m_height[j] = -1;
    const int32_t at = m_memberOf[j];
    if (at < 0)
        return;
    m_memberOf[j] = -1;
    m_skip[at] = at + 1;
}

int32_t Scan_End_Index::FirstLeftBeyond(int32_t from, int64_t x) const {
    if (x < m_leastLeft)
        return from;
    if (x >= m_mostLeft)
        return m_n;
    return std::max(from, m_firstAtLeft[x + 1 - m_leastLeft]);
}

int32_t Scan_End_Index::FirstEnd(int32_t from, int32_t height, int32_t right, int32_t k) const {
    // No candidate left of the gap allowed to the lowest box that fits can end the scan.
    const int32_t least = LeastFittingHeight(height);
    int32_t j = FirstLeftBeyond(from, int64_t{right} + int64_t{2} * ((height + least) / 2) * k);
    for (int32_t steps = 0; j < m_n && steps < kNearSteps; ++j) {
        const int32_t hj = m_height[j];
        if (hj < 0)
            continue;
        ++steps;
        if (HeightsFit(height, hj) &&
            int64_t{m_left[j]} - right > int64_t{2} * ((height + hj) / 2) * k)
            return j;
    }
    return j < m_n ? FirstEndByHeight(j, height, right, k) : m_n;
}

int32_t Scan_End_Index::FirstEndByHeight(int32_t from, int32_t height, int32_t right,
                                         int32_t k) const {
    int32_t best = m_n;
    // Heights that fit lie between two thirds of the height and twice it plus one.
    const int32_t lowest = std::max(0, LeastFittingHeight(height));
    const int32_t highest = std::min(m_maxHeight, 2 * height + 1);
    for (int32_t hj = lowest; hj <= highest; ++hj) {
        const int32_t begin = m_bucketStart[hj];
        const int32_t end = m_bucketStart[hj + 1];
        if (begin == end || !HeightsFit(height, hj))
            continue;
        const int64_t farLeft = int64_t{right} + int64_t{2} * ((height + hj) / 2) * k;
        const int32_t *byIndex = std::lower_bound(m_index + begin, m_index + end, from);
        const int32_t *byLeft = std::upper_bound(
            m_memberLeft + begin, m_memberLeft + end, farLeft,
            [](int64_t edge, int32_t left) { return edge < static_cast<int64_t>(left); });
        const int32_t at =
            NextPresent(static_cast<int32_t>(std::max(byIndex - m_index, byLeft - m_memberLeft)));
        if (at < end && m_index[at] < best)
            best = m_index[at];
    }
    return best;
}

} // namespace lpr
