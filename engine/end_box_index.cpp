#include "engine/end_box_index.h"

#include <algorithm>

#include "engine/order_by_key.h"

namespace lpr {
namespace {

// Calls visit(k, row, polarity) for the top row of each end box of the candidates not
// removed among indexes[0 .. count - 1] (all of 0 .. count - 1 without a list), in the
// list's order (once where both boxes start in one row).
template <typename Visit>
void ForEachEndBoxTop(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                      Visit visit) {
    for (int32_t at = 0; at < count; ++at) {
        const int32_t k = indexes != nullptr ? indexes[at] : at;
        const Plate_Area &c = candidates[k];
        if (c.removed != 0)
            continue;
        visit(k, c.leftEndBox.top, c.polarity);
        if (c.rightEndBox.top != c.leftEndBox.top)
            visit(k, c.rightEndBox.top, c.polarity);
    }
}

} // namespace

bool End_Box_Index::Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena) {
    return BuildOf(candidates, nullptr, n, arena);
}

bool End_Box_Index::BuildOf(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                            Work_Arena *arena) {
    int32_t rows = 1;
    int64_t entries = 0;
    bool inImage = true;
    ForEachEndBoxTop(candidates, indexes, count, [&](int32_t, int32_t top, uint8_t) {
        inImage = inImage && top >= 0;
        rows = std::max(rows, top + 1);
        ++entries;
    });
    if (!inImage)
        return false; // not boxes of the image: left to the plain scan
    const int64_t bytes = 4 * (4 * int64_t{rows} + 1 + entries);
    if (bytes > ArenaFreeB(arena))
        return false;
    m_block = ArenaAllocB(static_cast<int32_t>(std::max<int64_t>(bytes, 4)), arena);
    if (m_block == nullptr)
        return false;
    m_rows = rows;
    m_rowStart = static_cast<int32_t *>(m_block);
    m_passed = m_rowStart + 2 * rows + 1;
    m_members = m_passed + 2 * rows;
    // Given in ascending index order, so every row's list is sorted.
    OrderByKey(2 * rows, m_rowStart, m_members, [&](auto emit) {
        ForEachEndBoxTop(candidates, indexes, count, [&](int32_t k, int32_t top, uint8_t polarity) {
            emit(SideOf(polarity) * rows + top, k);
        });
    });
    Rewind();
    return true;
}

void End_Box_Index::Release(Work_Arena *arena) {
    ArenaReleaseB(m_block, arena);
    m_block = nullptr;
}

} // namespace lpr
