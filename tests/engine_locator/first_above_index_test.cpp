// The tree of maxima of the two-row merge against a plain scan: after values set one at a
// time or placed together and settled, "the first index from here on whose value exceeds
// t" is the one a scan from there finds, n when there is none.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "engine/first_above_index.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

int32_t PlainFirstAbove(const std::vector<int64_t> &values, int32_t from, int64_t t) {
    const auto n = static_cast<int32_t>(values.size());
    for (int32_t k = from; k < n; ++k) {
        if (values[static_cast<size_t>(k)] > t)
            return k;
    }
    return n;
}

TEST(FirstAboveIndex, FindsWhatAScanFinds) {
    std::mt19937 random(41);
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    Work_Arena *arena = &front.settings().arena;
    const int32_t freeBefore = ArenaFreeB(arena);
    constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
    int32_t found = 0;
    for (int32_t round = 0; round < 60; ++round) {
        // Sizes at and around powers of two; values in a narrow range, so that ties and
        // thresholds equal to a value are frequent.
        const int32_t n = round < 6 ? round : 1 + static_cast<int32_t>(random() % 600);
        std::vector<int64_t> values(static_cast<size_t>(n), kLeast);
        First_Above_Index index;
        ASSERT_TRUE(index.Build(n, arena));
        const bool placed = round % 2 == 0;
        for (int32_t k = 0; k < n; ++k) {
            if (random() % 4 == 0)
                continue; // left at the least value
            const int64_t v = static_cast<int64_t>(random() % 200) - 100;
            values[static_cast<size_t>(k)] = v;
            if (placed)
                index.Place(k, v);
            else
                index.Set(k, v);
        }
        if (placed)
            index.Settle();
        for (int32_t query = 0; query < 200; ++query) {
            if (n > 0 && random() % 5 == 0) {
                const auto k = static_cast<int32_t>(random() % n);
                values[static_cast<size_t>(k)] = static_cast<int64_t>(random() % 200) - 100;
                index.Set(k, values[static_cast<size_t>(k)]);
            }
            const auto from = static_cast<int32_t>(random() % (n + 3));
            const int64_t t = static_cast<int64_t>(random() % 220) - 110;
            const int32_t expected = PlainFirstAbove(values, from, t);
            ASSERT_EQ(index.FirstAbove(from, t), expected)
                << "round " << round << " n " << n << " from " << from << " above " << t;
            found += expected < n ? 1 : 0;
        }
        index.Release(arena);
    }
    EXPECT_EQ(ArenaFreeB(arena), freeBefore);
    EXPECT_GT(found, 1000);
}

} // namespace
} // namespace lpr
