#include "engine/candidate_order.h"

#include <algorithm>

#include "engine/plate_locator.h"

namespace lpr {
namespace {

struct Keyed_Place {
    int32_t key;
    int32_t place; // where the record stood before the sort; -1 once it has been moved
};

// Puts at each position k the record that stood at order[k].place, following each cycle
// of the permutation with one record held aside.
void ApplyOrder(Plate_Area *c, int32_t n, Keyed_Place *order) {
    for (int32_t start = 0; start < n; ++start) {
        if (order[start].place < 0 || order[start].place == start)
            continue;
        const Plate_Area held = c[start];
        int32_t k = start;
        for (;;) {
            const int32_t from = order[k].place;
            order[k].place = -1;
            if (from == start) {
                c[k] = held;
                break;
            }
            c[k] = c[from];
            k = from;
        }
    }
}

} // namespace

void SortCandidates(Plate_Area *c, int32_t n, bool byScore, Work_Arena *arena) {
    auto *order = static_cast<Keyed_Place *>(
        n > 0 ? ArenaAllocB(n * static_cast<int32_t>(sizeof(Keyed_Place)), arena) : nullptr);
    if (order == nullptr) {
        std::sort(c, c + n, byScore ? CompareCandidateScore : CompareCandidateLeft);
        return;
    }
    for (int32_t k = 0; k < n; ++k)
        order[k] = Keyed_Place{byScore ? c[k].score : c[k].left, k};
    std::sort(order, order + n,
              [](const Keyed_Place &a, const Keyed_Place &b) { return a.key < b.key; });
    ApplyOrder(c, n, order);
    ArenaReleaseB(order, arena);
}

} // namespace lpr
