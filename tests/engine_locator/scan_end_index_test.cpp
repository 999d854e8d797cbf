// The scan-end index of the locator's merges against the rule itself: for random rows of
// candidates sorted by left edge (heights from upside down to far taller than the 63 the
// index tells apart, some removed before and after it is built), the first candidate from
// a given index on that ends a scan is the one a look at every candidate in turn finds,
// in both row steps, also when only asked whether it comes before a given place, and also
// after candidates grew taller (or from upside down to upright) once it was built.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/scan_end_index.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

// The rule as the plain scan applies it: not removed, height fitting, too far right.
int32_t FirstEndOneByOne(const std::vector<Plate_Area> &c, const std::vector<bool> &gone,
                         int32_t from, int32_t height, int32_t right, int32_t k) {
    for (int32_t j = from; j < static_cast<int32_t>(c.size()); ++j) {
        const int32_t hj = c[j].bottom - c[j].top;
        if (c[j].removed != 0 || gone[j] || hj < 0)
            continue;
        const bool fits = (hj >> 1) <= height && height <= hj + (hj >> 1);
        if (fits && int64_t{c[j].left} - right > int64_t{2} * ((height + hj) / 2) * k)
            return j;
    }
    return static_cast<int32_t>(c.size());
}

TEST(ScanEndIndex, FirstEndIsTheFirstCandidateThatEndsTheScan) {
    std::mt19937 random(41);
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    Work_Arena *arena = &front.settings().arena;
    int32_t ended = 0;
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 3000);
        const int32_t width = 10 + static_cast<int32_t>(random() % 2000);
        // Mostly low boxes, as on noise, some tall ones; a few rounds of tall ones only.
        const int32_t tallShare = round % 5 == 0 ? 100 : 5;
        std::vector<Plate_Area> c(static_cast<size_t>(n));
        for (Plate_Area &a : c) {
            a.left = static_cast<int32_t>(random() % width);
            a.top = static_cast<int32_t>(random() % 500);
            const int32_t h = static_cast<int32_t>(random() % 100) < tallShare
                                  ? static_cast<int32_t>(random() % 160)
                                  : 2 + static_cast<int32_t>(random() % 6);
            a.bottom = a.top + h - (random() % 50 == 0 ? 3 * h + 1 : 0); // some upside down
            a.right = a.left + static_cast<int32_t>(random() % 30);
            a.removed = random() % 10 == 0 ? 1 : 0;
        }
        std::sort(c.begin(), c.end(),
                  [](const Plate_Area &a, const Plate_Area &b) { return a.left < b.left; });
        Scan_End_Index ends;
        ASSERT_TRUE(ends.Build(c.data(), n, arena));
        int32_t maxHeight = 0;
        for (const Plate_Area &a : c)
            maxHeight = a.removed == 0 ? std::max(maxHeight, a.bottom - a.top) : maxHeight;
        EXPECT_EQ(ends.MaxHeight(), maxHeight);
        std::vector<bool> gone(static_cast<size_t>(n));
        for (int32_t query = 0; query < 300; ++query) {
            if (random() % 4 == 0) {
                const int32_t j = static_cast<int32_t>(random() % n);
                ends.Remove(j);
                gone[j] = true;
            }
            // A candidate grows downwards, its left edge kept, as a merge grows it.
            const int32_t grower = static_cast<int32_t>(random() % n);
            if (random() % 3 == 0 && c[grower].removed == 0 && !gone[grower]) {
                Plate_Area &a = c[grower];
                a.bottom = std::max(a.bottom, a.top + static_cast<int32_t>(random() % 120));
                ends.Grow(grower, a.bottom - a.top);
                EXPECT_GE(ends.MaxHeight(), a.bottom - a.top);
            }
            const int32_t k = 1 + static_cast<int32_t>(random() % 2);
            const int32_t from = static_cast<int32_t>(random() % (n + 1));
            const int32_t height = static_cast<int32_t>(random() % 10) == 0
                                       ? static_cast<int32_t>(random() % 120) - 2
                                       : 2 + static_cast<int32_t>(random() % 8);
            const int32_t right = static_cast<int32_t>(random() % (width + 40)) - 20;
            const int32_t expected = FirstEndOneByOne(c, gone, from, height, right, k);
            ASSERT_EQ(ends.FirstEnd(from, height, right, k), expected)
                << "round " << round << " query " << query << " from " << from << " height "
                << height << " right " << right << " k " << k;
            // Asked only whether the scan ends before a place: at the end itself, just past
            // it, and anywhere.
            const int32_t limits[3] = {expected, expected + 1,
                                       from + static_cast<int32_t>(random() % (n + 2 - from))};
            for (const int32_t limit : limits) {
                ASSERT_EQ(ends.EndsBefore(from, limit, height, right, k), expected < limit)
                    << "round " << round << " query " << query << " limit " << limit;
            }
            ended += expected < n ? 1 : 0;
        }
        ends.Release(arena);
    }
    EXPECT_GT(ended, 5000) << "most queries find an end to compare";
}

} // namespace
} // namespace lpr
