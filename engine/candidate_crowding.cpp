#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/candidate_basics.h"
#include "engine/order_by_key.h"
#include "engine/plate_locator_steps.h"

namespace lpr {
namespace {

// Whether b counts as crowding a: close to it, and not a part inside its own columns.
bool Crowds(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t bLeft,
            int32_t bTop, int32_t bRight, int32_t bBottom) {
    const bool near = std::max(aBottom, bBottom) - std::min(aTop, bTop) <=
                          (aBottom - aTop) + (bBottom - bTop) + 20 &&
                      std::max(aRight, bRight) - std::min(aLeft, bLeft) <=
                          (aRight - aLeft) + (bRight - bLeft) + 20;
    const bool ownPart =
        aLeft < bLeft && bRight < aRight && bTop > aTop - 5 && bBottom < aBottom + 5;
    return near && !ownPart;
}

// Small records go by their size and by the cell of a grid that holds their top left
// corner, so that the count for one candidate looks only at the cells from which a record
// of that size can come near it; the large ones are looked at for every candidate. Each
// class holds the records up to its size (height and width) that the one before does not.
// Where noise merges into chains, hundreds of records are wider than 64: classes up to 256
// keep them from being looked at for every candidate.
constexpr int32_t kSmallClasses = 6;
constexpr int32_t kSmallClassSize[kSmallClasses] = {8, 16, 32, 64, 128, 256};
// Cells are 2^kCellShift pixels square, larger where the records spread over more cells
// than kMostCells.
constexpr int32_t kCellShift = 5;
constexpr int64_t kMostCells = 1 << 16;
// Close: max(bottom) - min(top) <= both heights + 20 is max(top) - min(bottom) <= 20 (max
// + min of two numbers is their sum), and the same for the columns.
constexpr int32_t kCloseGap = 20;

// Whether a box is close to no box at all: its height or width is below -kCloseGap.
bool NeverClose(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return int64_t{top} - bottom > kCloseGap || int64_t{left} - right > kCloseGap;
}

// v + d, held within the 32-bit range: a bound beyond the range compares as the range's end.
int32_t ClampedSum(int32_t v, int32_t d) {
    return static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(int64_t{v} + d, std::numeric_limits<int32_t>::min()),
                          std::numeric_limits<int32_t>::max()));
}

// The class of a small record, or kSmallClasses for a large one (or one of negative size).
int32_t SizeClass(const Plate_Area &r) {
    const int32_t height = r.bottom - r.top;
    const int32_t width = r.right - r.left;
    if (height < 0 || width < 0)
        return kSmallClasses;
    const int32_t size = std::max(height, width);
    int32_t k = 0;
    for (const int32_t bound : kSmallClassSize)
        k += size > bound ? 1 : 0;
    return k;
}

// Where the small records lie: the grid over their top left corners.
struct Crowding_Grid {
    int64_t lowestTop = INT32_MAX;
    int64_t lowestLeft = INT32_MAX;
    int64_t highestTop = INT32_MIN;
    int64_t highestLeft = INT32_MIN;
    int32_t shift = kCellShift;
    int64_t rows = 0;
    int64_t columns = 0;

    bool empty() const { return lowestTop > highestTop; }
    int64_t Keys() const { return kSmallClasses * rows * columns + 1; } // the large ones last
    int32_t KeyOf(int32_t k, int64_t top, int64_t left) const {
        return static_cast<int32_t>((k * rows + ((top - lowestTop) >> shift)) * columns +
                                    ((left - lowestLeft) >> shift));
    }
};

// Stores each record's class in sizeClass and returns the grid of the small ones.
Crowding_Grid MakeGrid(const Plate_Area *c, int32_t n, int32_t *sizeClass) {
    Crowding_Grid g;
    for (int32_t j = 0; j < n; ++j) {
        sizeClass[j] = SizeClass(c[j]);
        if (sizeClass[j] < kSmallClasses) {
            g.lowestTop = std::min<int64_t>(g.lowestTop, c[j].top);
            g.highestTop = std::max<int64_t>(g.highestTop, c[j].top);
            g.lowestLeft = std::min<int64_t>(g.lowestLeft, c[j].left);
            g.highestLeft = std::max<int64_t>(g.highestLeft, c[j].left);
        }
    }
    if (g.empty())
        return g;
    for (;; ++g.shift) {
        g.rows = ((g.highestTop - g.lowestTop) >> g.shift) + 1;
        g.columns = ((g.highestLeft - g.lowestLeft) >> g.shift) + 1;
        if (g.rows * g.columns <= kMostCells)
            return g;
    }
}

// The records side by side in four tables, in the order of their keys.
struct Crowding_Tables {
    const int32_t *left;
    const int32_t *top;
    const int32_t *right;
    const int32_t *bottom;
    const int32_t *start; // of each key
    int32_t n;
};

// The number of records that crowd the rectangle, the rectangle itself included when it is
// one of them.
int32_t CountCrowding(const VX_RECT &a, const Crowding_Grid &g, const Crowding_Tables &t) {
    // Close in rows, max(a.top, top) - min(a.bottom, bottom) <= kCloseGap, holds when each
    // of a.top - a.bottom, a.top - bottom, top - a.bottom and top - bottom is at most
    // kCloseGap; the same for the columns. The record's own terms are checked when it is
    // placed, a's own ones here, which leaves one comparison per side of the record.
    if (NeverClose(a.left, a.top, a.right, a.bottom))
        return 0;
    const int32_t lowestBottom = ClampedSum(a.top, -kCloseGap);
    const int32_t highestTop = ClampedSum(a.bottom, kCloseGap);
    const int32_t lowestRight = ClampedSum(a.left, -kCloseGap);
    const int32_t highestLeft = ClampedSum(a.right, kCloseGap);
    const int32_t ownTop = a.top - 5;
    const int32_t ownBottom = a.bottom + 5;
    int32_t close = 0;
    // Written without branches, so that the loop runs several records at a time.
    const auto count = [&](int32_t from, int32_t to) {
        for (int32_t j = from; j < to; ++j) {
            const int32_t near = static_cast<int32_t>(t.bottom[j] >= lowestBottom) &
                                 static_cast<int32_t>(t.top[j] <= highestTop) &
                                 static_cast<int32_t>(t.right[j] >= lowestRight) &
                                 static_cast<int32_t>(t.left[j] <= highestLeft);
            const int32_t ownPart = static_cast<int32_t>(a.left < t.left[j]) &
                                    static_cast<int32_t>(t.right[j] < a.right) &
                                    static_cast<int32_t>(t.top[j] > ownTop) &
                                    static_cast<int32_t>(t.bottom[j] < ownBottom);
            close += near & (ownPart ^ 1);
        }
    };
    // A record of class k at most size s high and wide comes near only with its top in
    // a.top - 20 - s .. a.bottom + 20 and its left in a.left - 20 - s .. a.right + 20.
    const auto cells = [](int64_t from, int64_t to, int64_t lowest, int64_t highest, int32_t shift,
                          int64_t *first, int64_t *last) {
        from = std::max(from, lowest);
        to = std::min(to, highest);
        *first = (from - lowest) >> shift;
        *last = (to - lowest) >> shift;
        return from <= to;
    };
    for (int32_t k = 0; k < kSmallClasses && !g.empty(); ++k) {
        const int32_t s = kSmallClassSize[k];
        int64_t row0, row1, column0, column1;
        if (!cells(int64_t{a.top} - kCloseGap - s, int64_t{a.bottom} + kCloseGap, g.lowestTop,
                   g.highestTop, g.shift, &row0, &row1) ||
            !cells(int64_t{a.left} - kCloseGap - s, int64_t{a.right} + kCloseGap, g.lowestLeft,
                   g.highestLeft, g.shift, &column0, &column1))
            continue;
        // The cells of one grid row lie side by side in key order.
        for (int64_t row = row0; row <= row1; ++row) {
            const int64_t key = (k * g.rows + row) * g.columns;
            count(t.start[key + column0], t.start[key + column1 + 1]);
        }
    }
    count(t.start[g.Keys() - 1], t.n);
    return close;
}

// The records side by side in four tables, in the order of their keys. Stack B holds the
// tables and the order, then the start of each key.
bool PlaceRecords(const Plate_Area *c, int32_t n, int32_t *block, Crowding_Grid *grid,
                  int32_t **start, int32_t *placed, Work_Arena *arena) {
    int32_t *left = block;
    int32_t *top = left + n;
    int32_t *right = top + n;
    int32_t *bottom = right + n;
    int32_t *order = bottom + n;
    // The classes, then the keys, wait in the tables that are filled last.
    int32_t *sizeClass = bottom;
    int32_t *key = right;
    *grid = MakeGrid(c, n, sizeClass);
    const int64_t keys = grid->Keys();
    const int64_t bytes = 4 * (keys + 1);
    if (bytes > ArenaFreeB(arena))
        return false;
    *start = static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(bytes), arena));
    if (*start == nullptr)
        return false;
    // A record close to no box is left out.
    for (int32_t j = 0; j < n; ++j) {
        key[j] = NeverClose(c[j].left, c[j].top, c[j].right, c[j].bottom) ? -1
                 : sizeClass[j] < kSmallClasses ? grid->KeyOf(sizeClass[j], c[j].top, c[j].left)
                                                : static_cast<int32_t>(keys - 1);
    }
    OrderByKey(static_cast<int32_t>(keys), *start, order, [&](auto emit) {
        for (int32_t j = 0; j < n; ++j) {
            if (key[j] >= 0)
                emit(key[j], j);
        }
    });
    *placed = (*start)[keys];
    for (int32_t k = 0; k < *placed; ++k) {
        const Plate_Area &r = c[order[k]];
        left[k] = r.left;
        top[k] = r.top;
        right[k] = r.right;
        bottom[k] = r.bottom;
    }
    return true;
}

} // namespace

void AddCrowdingPenalty(Plate_Area *c, int32_t active, int32_t n, Work_Arena *arena) {
    const int64_t tableBytes = 4 * 5 * int64_t{n};
    auto *block =
        arena != nullptr && tableBytes + 4 <= ArenaFreeB(arena)
            ? static_cast<int32_t *>(ArenaAllocB(static_cast<int32_t>(tableBytes + 4), arena))
            : nullptr;
    Crowding_Grid grid;
    int32_t *start = nullptr;
    int32_t placed = 0;
    if (block != nullptr && PlaceRecords(c, n, block, &grid, &start, &placed, arena)) {
        const int32_t *left = block;
        const int32_t *top = left + n;
        const int32_t *right = top + n;
        const int32_t *bottom = right + n;
        const Crowding_Tables tables{left, top, right, bottom, start, placed};
        for (int32_t i = 0; i < active; ++i) {
            const VX_RECT a = RectOf(c[i]);
            // Itself is counted when it crowds itself, and taken off again.
            const int32_t close =
                CountCrowding(a, grid, tables) -
                (Crowds(a.left, a.top, a.right, a.bottom, a.left, a.top, a.right, a.bottom) ? 1
                                                                                            : 0);
            if (close > 3)
                c[i].score += close - 3;
        }
        ArenaReleaseB(block, arena);
        return;
    }
    if (block != nullptr)
        ArenaReleaseB(block, arena);
    for (int32_t i = 0; i < active; ++i) {
        const Plate_Area &a = c[i];
        int32_t close = 0;
        for (int32_t j = 0; j < n; ++j) {
            const Plate_Area &b = c[j];
            if (j != i &&
                Crowds(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom))
                ++close;
        }
        if (close > 3)
            c[i].score += close - 3;
    }
}

} // namespace lpr
