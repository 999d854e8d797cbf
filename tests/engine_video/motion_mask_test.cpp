#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/motion_labels.h"
#include "engine/motion_mask.h"
#include "motion_fixture.h"

namespace lpr {
namespace {

using test::MotionFixture;

// A 320 x 160 source: 40 x 20 blocks.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 160;
constexpr int32_t kBw = kWidth / 8;
constexpr int32_t kBh = kHeight / 8;

TEST(CleanMotionMask, ClearsRowsSpanningFewerThanTenBlocksAndFillsWiderOnes) {
    struct Case {
        int32_t lastColumn; // the first changed block is column 3
        const char *row;    // the middle row after cleaning
    };
    const Case cases[] = {
        {12, "........................................"}, // 9 apart: 10 blocks, cleared
        {13, "...###########.........................."}, // 10 apart: filled between
    };
    for (const Case &c : cases) {
        MotionFixture f(kWidth, kHeight);
        ASSERT_EQ(f.initResult, 0);
        f.describeSource(nullptr, kWidth, kHeight);
        std::string row(kBw, '.');
        row[3] = '#';
        row[static_cast<size_t>(c.lastColumn)] = '#';
        // Rows above and below keep the ends from being cleared as isolated blocks.
        f.setMask(kBw, kBh, 4, {row, row, row});
        const VX_RECT region{0, 0, kWidth, kHeight};
        CleanMotionMask(&region, &f.settings);
        EXPECT_EQ(f.maskRow(kBw, 5, kBw), c.row) << c.lastColumn;
    }
}

TEST(CleanMotionMask, ClearsBlocksWithNothingAboveOrBelow) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    f.describeSource(nullptr, kWidth, kHeight);
    const std::string wide = "###############.........................";
    f.setMask(kBw, kBh, 2, {wide, "", wide, wide});
    const VX_RECT region{0, 0, kWidth, kHeight};
    CleanMotionMask(&region, &f.settings);
    EXPECT_EQ(f.maskRow(kBw, 2, 16), "................");
    EXPECT_EQ(f.maskRow(kBw, 4, 16), "###############.");
    EXPECT_EQ(f.maskRow(kBw, 5, 16), "###############.");
}

TEST(MorphMotionMask, ClosesSmallGapsAndDropsSmallRuns) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    f.describeSource(nullptr, kWidth, kHeight);
    // Rows 2-5: a patch of 10 blocks with a gap of 5 inside; row 8: a lone run of 7.
    const std::string patch = "##########.....##########...............";
    f.setMask(kBw, kBh, 2, {patch, patch, patch, patch, "", "", "#######"});
    const VX_RECT region{0, 0, kWidth, kHeight};
    MorphMotionMask(&region, &f.settings);
    // The gap of 5 is closed; growing across adds two blocks on the right.
    EXPECT_EQ(f.maskRow(kBw, 3, 28), "###########################.");
    EXPECT_EQ(f.maskRow(kBw, 8, 8), "........") << "a column run of one block goes";
}

TEST(DropFlatBlocks, KeepsOnlyBlocksWithContrast) {
    struct Case {
        int32_t step; // 3: R,G,B pixels (G read), 1: a luma plane
        int32_t spread;
        bool kept;
    };
    const Case cases[] = {{3, 24, false}, {3, 25, true}, {1, 24, false}, {1, 25, true}};
    for (const Case &c : cases) {
        MotionFixture f(kWidth, kHeight);
        ASSERT_EQ(f.initResult, 0);
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3, 100);
        // Every pixel's sample byte alternates by the spread; the other bytes vary wildly.
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            const uint8_t sample = static_cast<uint8_t>(i % 2 == 0 ? 100 : 100 + c.spread);
            if (c.step == 3) {
                pixels[static_cast<size_t>(i) * 3] = static_cast<uint8_t>(i * 37);
                pixels[static_cast<size_t>(i) * 3 + 1] = sample;
                pixels[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>(i * 91);
            } else {
                pixels[static_cast<size_t>(i)] = sample;
            }
        }
        f.describeSource(pixels.data(), kWidth, kHeight);
        const std::string solid(20, '#');
        f.setMask(kBw, kBh, 2, {solid, solid, solid, solid, solid, solid});
        const VX_RECT region{0, 0, kWidth, kHeight};
        DropFlatBlocks(&region, &f.settings, c.step);
        EXPECT_EQ(f.mask()[4 * kBw + 10] != 0, c.kept) << c.step << " " << c.spread;
    }
}

TEST(BuildMaskRuns, WritesRunsPerRowWithTerminatorsAndKeepsTheLastBlock) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    f.setMask(kBw, kBh, 0, {"##....###.", "..........", ".........#"});
    std::vector<Mask_Run> runs(kMaxMaskRuns);
    // The region ends at column 10: the run reaching it keeps its last block.
    const int32_t written = BuildMaskRuns(f.mask(), kBw, kBh, VX_RECT{0, 0, 10, 3}, runs.data());
    ASSERT_EQ(written, 6);
    const Mask_Run expected[] = {{0, 2}, {6, 3}, {0, 0}, {0, 0}, {9, 1}, {0, 0}};
    for (int32_t i = 0; i < written; ++i) {
        EXPECT_EQ(runs[static_cast<size_t>(i)].start, expected[i].start) << i;
        EXPECT_EQ(runs[static_cast<size_t>(i)].length, expected[i].length) << i;
    }
}

TEST(BuildMaskRuns, NeverWritesPastTheTableAndEndsEveryRow) {
    // A checkerboard of a large frame has more runs than the table holds.
    const int32_t bw = 374;
    const int32_t bh = 374;
    std::vector<uint8_t> mask(static_cast<size_t>(bw) * bh);
    for (int32_t y = 0; y < bh; ++y) {
        for (int32_t x = 0; x < bw; ++x)
            mask[static_cast<size_t>(y * bw + x)] = (x + y) % 2 == 0 ? 1 : 0;
    }
    std::vector<Mask_Run> runs(kMaxMaskRuns); // exactly the table: the sanitizers see overruns
    const int32_t written = BuildMaskRuns(mask.data(), bw, bh, VX_RECT{0, 0, bw, bh}, runs.data());
    EXPECT_LE(written, kMaxMaskRuns);
    int32_t terminators = 0;
    for (int32_t i = 0; i < written; ++i)
        terminators += runs[static_cast<size_t>(i)].length == 0 ? 1 : 0;
    EXPECT_EQ(terminators, bh);
}

TEST(LabelMotionRegions, KeepsRegionsAtLeastEightWideAndTwoTallInPixels) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    f.setMask(kBw, kBh, 1,
              {
                  "..########.....#######...########.......",
                  "..########.....#######..................",
                  "........................................",
                  "....######....######....................",
                  "......##########........................",
              });
    Motion_Region regions[10];
    int32_t count = 10;
    LabelMotionRegions(f.mask(), kBw, kBh, VX_RECT{0, 0, kBw, kBh}, regions, &count, &f.settings);
    // Kept: 8 x 2 blocks at (2, 1); the U joined from two runs below (4..20, rows 4-5).
    // Dropped: 7 blocks wide at (15, 1); one row tall at (25, 1).
    ASSERT_EQ(count, 2);
    EXPECT_EQ(regions[0].left, 16);
    EXPECT_EQ(regions[0].top, 8);
    EXPECT_EQ(regions[0].right, 80);
    EXPECT_EQ(regions[0].bottom, 24);
    EXPECT_EQ(regions[1].left, 32);
    EXPECT_EQ(regions[1].top, 32);
    EXPECT_EQ(regions[1].right, 160);
    EXPECT_EQ(regions[1].bottom, 48);
}

// The regions of a mask inside a block region, by flood fill: the bounding boxes (in
// pixels) of the groups of set bytes joined side by side or one above the other, at least
// 8 blocks wide and 2 tall, sorted.
std::vector<std::array<int32_t, 4>> FloodFilledRegions(const uint8_t *mask, int32_t bw,
                                                       VX_RECT region) {
    std::vector<uint8_t> seen(static_cast<size_t>(bw) * kBh, 0);
    std::vector<std::array<int32_t, 4>> boxes;
    const auto inside = [&](int32_t x, int32_t y) {
        return x >= region.left && x < region.right && y >= region.top && y < region.bottom &&
               mask[y * bw + x] != 0;
    };
    for (int32_t y = region.top; y < region.bottom; ++y) {
        for (int32_t x = region.left; x < region.right; ++x) {
            if (!inside(x, y) || seen[static_cast<size_t>(y * bw + x)] != 0)
                continue;
            std::array<int32_t, 4> box = {x, y, x + 1, y + 1};
            std::vector<std::array<int32_t, 2>> stack = {{x, y}};
            seen[static_cast<size_t>(y * bw + x)] = 1;
            while (!stack.empty()) {
                const std::array<int32_t, 2> at = stack.back();
                stack.pop_back();
                box = {std::min(box[0], at[0]), std::min(box[1], at[1]),
                       std::max(box[2], at[0] + 1), std::max(box[3], at[1] + 1)};
                const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto &step : steps) {
                    const int32_t nx = at[0] + step[0];
                    const int32_t ny = at[1] + step[1];
                    if (inside(nx, ny) && seen[static_cast<size_t>(ny * bw + nx)] == 0) {
                        seen[static_cast<size_t>(ny * bw + nx)] = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
            if (box[3] - box[1] >= 2 && box[2] - box[0] >= 8)
                boxes.push_back({8 * box[0], 8 * box[1], 8 * box[2], 8 * box[3]});
        }
    }
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

// Random masks labelled inside random block regions against the flood fill. The label rows
// come from stack B, where earlier work left labels of its own: only the region's columns
// are read, and each of them must be cleared first.
TEST(LabelMotionRegions, FindsTheFloodFilledRegionsInsideAnyBlockRegion) {
    MotionFixture f(kWidth, kHeight);
    ASSERT_EQ(f.initResult, 0);
    std::mt19937 random(11);
    for (int32_t trial = 0; trial < 300; ++trial) {
        const int32_t density = 30 + static_cast<int32_t>(random() % 50);
        for (int32_t k = 0; k < kBw * kBh; ++k)
            f.mask()[k] = static_cast<uint8_t>(static_cast<int32_t>(random() % 100) < density);
        const int32_t left = static_cast<int32_t>(random() % kBw);
        const int32_t top = static_cast<int32_t>(random() % kBh);
        const VX_RECT region{left, top, left + 1 + static_cast<int32_t>(random() % (kBw - left)),
                             top + 1 + static_cast<int32_t>(random() % (kBh - top))};
        Work_Arena *arena = &f.settings.arena;
        const int32_t free = ArenaFreeB(arena);
        auto *stale = static_cast<uint8_t *>(ArenaAllocB(free, arena));
        ASSERT_NE(stale, nullptr);
        std::fill(stale, stale + free, uint8_t{0});
        ArenaReleaseB(stale, arena);

        Motion_Region regions[kBw * kBh];
        int32_t count = kBw * kBh;
        LabelMotionRegions(f.mask(), kBw, kBh, region, regions, &count, &f.settings);
        std::vector<std::array<int32_t, 4>> found;
        for (int32_t k = 0; k < count; ++k)
            found.push_back({regions[k].left, regions[k].top, regions[k].right, regions[k].bottom});
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, FloodFilledRegions(f.mask(), kBw, region)) << "trial " << trial;
    }
}

} // namespace
} // namespace lpr
