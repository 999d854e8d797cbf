#include "engine/end_box_index.h"

#include <algorithm>
#include <limits>

namespace lpr {
namespace {

// More rows than this are not boxes of an image: left to the plain scan.
constexpr int64_t kMostRows = int64_t{1} << 24;

// Calls visit(k, box, polarity) for each end box of the candidates not removed among
// indexes[0 .. count - 1] (all of 0 .. count - 1 without a list), in the list's order, but
// not for a box of negative height, which lines up with none; once where both end boxes have
// one top and one bottom.
template <typename Visit>
void ForEachEndBox(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                   Visit visit) {
    for (int32_t at = 0; at < count; ++at) {
        const int32_t k = indexes != nullptr ? indexes[at] : at;
        const Plate_Area &c = candidates[k];
        if (c.removed != 0)
            continue;
        if (c.leftEndBox.bottom >= c.leftEndBox.top)
            visit(k, c.leftEndBox, c.polarity);
        if (c.rightEndBox.bottom >= c.rightEndBox.top &&
            (c.rightEndBox.top != c.leftEndBox.top || c.rightEndBox.bottom != c.leftEndBox.bottom))
            visit(k, c.rightEndBox, c.polarity);
    }
}

// How many rows above and below its top a box may line up with another box's top: a
// quarter of its height.
int32_t ReachOf(const VX_RECT &box) {
    return (box.bottom - box.top) / 4;
}

} // namespace

bool End_Box_Index::Build(const Plate_Area *candidates, int32_t n, Work_Arena *arena) {
    return BuildOf(candidates, nullptr, n, arena);
}

bool End_Box_Index::BuildOf(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                            Work_Arena *arena) {
    // The boxes are gathered first, at the start of the block, and read from there twice.
    const int64_t boxBytes = int64_t{sizeof(Listed_Box)} * 2 * std::max(count, 1);
    if (boxBytes > ArenaFreeB(arena))
        return false;
    m_block = ArenaAllocB(static_cast<int32_t>(boxBytes), arena);
    if (m_block == nullptr)
        return false;
    Listed_Box *const boxes = static_cast<Listed_Box *>(m_block);
    Listed_Box *boxesEnd = boxes;
    int64_t lowest = std::numeric_limits<int32_t>::max();
    int64_t highest = std::numeric_limits<int32_t>::min();
    int64_t entries = 0;
    int32_t mostOver = std::numeric_limits<int32_t>::min();
    ForEachEndBox(candidates, indexes, count, [&](int32_t k, const VX_RECT &box, uint8_t polarity) {
        const int32_t reach = ReachOf(box);
        *boxesEnd++ = Listed_Box{reach, SideOf(polarity), {k, box.top, box.bottom}};
        lowest = std::min(lowest, int64_t{box.top} - reach);
        highest = std::max(highest, int64_t{box.top} + reach);
        entries += 2 * int64_t{reach} + 1;
        const Plate_Area &c = candidates[k];
        mostOver = std::max(mostOver, (c.bottom - c.top) - (box.bottom - box.top));
    });
    if (entries == 0)
        lowest = highest = 0;
    const int64_t rows = highest - lowest + 1;
    // Each row ends on an entry past every index.
    const int64_t bytes =
        boxBytes + 4 * (4 * rows + 2) + int64_t{sizeof(Entry)} * (entries + 2 * rows);
    if (rows > kMostRows || bytes - boxBytes > ArenaFreeB(arena) ||
        ArenaResizeB(m_block, static_cast<int32_t>(bytes), arena) == nullptr) {
        Release(arena);
        return false;
    }
    m_lowestRow = static_cast<int32_t>(lowest);
    m_mostOverEndBoxes = mostOver;
    PlaceTables(boxes + 2 * std::max(count, 1), rows);
    // Row r's count stands at r + 1: each box adds one at its first row and takes it back
    // past its last, summed up row after row; summed up again, each with one more for the
    // row's last entry, the counts give the offsets.
    std::fill(m_rowStart, m_rowStart + 2 * m_rows + 2, 0);
    for (Listed_Box *box = boxes; box < boxesEnd; ++box) {
        // The rows of a box's side from a quarter of its height above its top to as far
        // below.
        const int32_t first = box->sideOrRow * m_rows + box->entry.top - m_lowestRow - box->reach;
        box->sideOrRow = first;
        ++m_rowStart[first + 1];
        --m_rowStart[first + 2 * box->reach + 2];
    }
    for (int32_t r = 1; r <= 2 * m_rows; ++r)
        m_rowStart[r] += m_rowStart[r - 1];
    for (int32_t r = 1; r <= 2 * m_rows; ++r)
        m_rowStart[r] += m_rowStart[r - 1] + 1;
    // Placed in ascending index order at each row's next place, so every row's list is
    // sorted.
    Rewind();
    Entry *const members = m_members;
    for (const Listed_Box *box = boxes; box < boxesEnd; ++box) {
        const Entry entry = box->entry;
        int32_t *next = m_passed + box->sideOrRow;
        for (int32_t *const last = next + 2 * box->reach; next <= last; ++next) {
            const int32_t at = *next;
            *next = at + 1;
            members[at] = entry;
        }
    }
    for (int32_t r = 1; r <= 2 * m_rows; ++r)
        members[m_rowStart[r] - 1] = kRowEnd;
    Rewind();
    return true;
}

bool End_Box_Index::Refresh(const Plate_Area *candidates, const int32_t *indexes, int32_t count,
                            const int32_t *changedIn, int32_t since, End_Box_Index *fresh,
                            Work_Arena *arena) {
    // The new tables come first, with room for every old entry and every new one.
    int64_t freshEntries = 0;
    ForEachEndBox(candidates, indexes, count, [&](int32_t, const VX_RECT &box, uint8_t) {
        freshEntries += 2 * int64_t{ReachOf(box)} + 1;
    });
    const int64_t bytes = 4 * (4 * int64_t{m_rows} + 2) +
                          int64_t{sizeof(Entry)} * (m_rowStart[2 * m_rows] + freshEntries);
    if (bytes > ArenaFreeB(arena))
        return false;
    void *const tables = ArenaAllocB(static_cast<int32_t>(bytes), arena);
    if (tables == nullptr)
        return false;
    // The boxes listed now were end boxes of candidates listed before: their rows are rows
    // of the index. Else (or where the tables do not fit) nothing changes.
    if (!fresh->BuildOf(candidates, indexes, count, arena)) {
        ArenaReleaseB(tables, arena);
        return false;
    }
    if (freshEntries > 0 && (fresh->m_lowestRow < m_lowestRow ||
                             fresh->m_lowestRow + fresh->m_rows > m_lowestRow + m_rows)) {
        fresh->Release(arena);
        ArenaReleaseB(tables, arena);
        return false;
    }
    End_Box_Index merged;
    merged.PlaceTables(tables, m_rows);
    // Each row's entries by ascending index: the old ones still standing unchanged (each is
    // written, and kept by moving on past it only then), and the fresh ones before the
    // first old one of a greater index; an index at both is a changed candidate's.
    Entry *out = merged.m_members;
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t r = 0; r < m_rows; ++r) {
            const int32_t row = side * m_rows + r;
            merged.m_rowStart[row] = static_cast<int32_t>(out - merged.m_members);
            const Entry *old = m_members + m_rowStart[row];
            const Entry *add = fresh->RowOf(side, m_lowestRow + r);
            for (;;) {
                const int32_t next = add->index;
                for (; old->index < next; ++old) {
                    *out = *old;
                    out += changedIn[old->index] < since ? 1 : 0;
                }
                if (next == kRowEnd.index)
                    break;
                *out++ = *add++;
            }
            *out++ = kRowEnd;
        }
    }
    merged.m_rowStart[2 * m_rows] = static_cast<int32_t>(out - merged.m_members);
    PlaceTables(tables, m_rows);
    m_mostOverEndBoxes = std::max(m_mostOverEndBoxes, fresh->m_mostOverEndBoxes);
    Rewind();
    return true;
}

void End_Box_Index::PlaceTables(void *tables, int64_t rows) {
    m_rows = static_cast<int32_t>(rows);
    m_rowStart = static_cast<int32_t *>(tables);
    m_passed = m_rowStart + 2 * rows + 2;
    m_members = reinterpret_cast<Entry *>(m_passed + 2 * rows);
}

const End_Box_Index::Entry *End_Box_Index::RowOf(int32_t side, int32_t imageRow) const {
    const int32_t r = imageRow - m_lowestRow;
    if (r < 0 || r >= m_rows)
        return &kRowEnd;
    return m_members + m_rowStart[side * m_rows + r];
}

void End_Box_Index::Release(Work_Arena *arena) {
    ArenaReleaseB(m_block, arena);
    m_block = nullptr;
}

} // namespace lpr
