/*
 * Tests the plate character region stage. TopKHistogramMean averages the largest values of a
 * half-open range, and LayoutPattern maps a layout number to its pattern string. PrepareCharRegion
 * spans a set of inclusive character boxes in a grey crop, returns those pixels as an arena block
 * with the boxes rewritten relative to it, clipped at a brightness level and inverted. The fixture
 * holds a flat crop of 100 with two boxes; each test releases the region's block so the arena is
 * empty again, and the last one runs feature extraction and reading end to end.
 */
#include "engine/char_region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/top_k_histogram_mean.h"
#include "test_arena.h"

namespace {

using kestrune::test::TestArena;

TEST(TopKHistogramMean, MeanOfTheLargest) {
    const uint8_t values[] = {10, 20, 20, 30, 1, 2};
    struct Case {
        int32_t from, to, k, mean;
    };
    // Ranges are half-open: 0..4 takes values[0..3], and 2..2 is empty, so any k gives 0.
    const Case cases[] = {
        {0, 4, 1, 30},  {0, 4, 2, 25}, {0, 4, 3, 23}, // 70 / 3 = 23.3
        {0, 4, 10, 20},                               // all four taken
        {0, 4, 0, 0},   {2, 2, 3, 0},                 // nothing taken
        {4, 6, 2, 2},                                 // 1.5 rounds up
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lpr::TopKHistogramMean(values, c.from, c.to, c.k), c.mean)
            << c.from << ".." << c.to << " k " << c.k;
    }
}

TEST(CharRegion, PatternOfEachLayout) {
    EXPECT_STREQ(lpr::LayoutPattern(0), "*@&&&&&");
    EXPECT_STREQ(lpr::LayoutPattern(1), "+@&%%%*");
    EXPECT_STREQ(lpr::LayoutPattern(2), "*@&&&&&&");
    EXPECT_STREQ(lpr::LayoutPattern(3), "@@+%%%%%");
    EXPECT_STREQ(lpr::LayoutPattern(5), "*@&%%%*");
    EXPECT_STREQ(lpr::LayoutPattern(6), "*@%%%%%");
    EXPECT_STREQ(lpr::LayoutPattern(7), "+%%%%%%%");
    // Layout 4 and negative numbers have no pattern and give nullptr.
    EXPECT_EQ(lpr::LayoutPattern(4), nullptr);
    EXPECT_EQ(lpr::LayoutPattern(-1), nullptr);
}

class CharRegionTest : public ::testing::Test {
protected:
    static constexpr int32_t kW = 60;
    static constexpr int32_t kH = 24;
    std::vector<uint8_t> m_crop = std::vector<uint8_t>(kW * kH, 100);
    // Inclusive right and bottom.
    const int16_t m_boxes[2][4] = {{10, 4, 19, 20}, {22, 3, 31, 19}};
    // Receives each box relative to the region, as left, top, width, height.
    uint16_t m_readBoxes[2][4]{};
    TestArena m_arena;
};

TEST_F(CharRegionTest, SpansTheBoxesWithoutTheirLastColumnAndRow) {
    // The region starts at the smallest left (10) and top (3); width 31 - 10 = 21 and height 20 -
    // 3 = 17. The first box becomes (10 - 10, 4 - 3) with width 19 - 10 = 9 and height 20 - 4 =
    // 16, the second (12, 0) with 9 by 16.
    const lpr::Char_Region region =
        lpr::PrepareCharRegion(m_crop.data(), kW, kH, m_boxes, 2, m_readBoxes, m_arena.get());
    ASSERT_NE(region.pixels, nullptr);
    EXPECT_EQ(region.left, 10);
    EXPECT_EQ(region.top, 3);
    EXPECT_EQ(region.width, 21);
    EXPECT_EQ(region.height, 17);
    const uint16_t expected[2][4] = {{0, 1, 9, 16}, {12, 0, 9, 16}};
    EXPECT_EQ(std::memcmp(m_readBoxes, expected, sizeof expected), 0);
    lpr::ArenaReleaseB(region.pixels, m_arena.get());
    EXPECT_TRUE(m_arena.empty());
}

TEST_F(CharRegionTest, ClipsBrightPixelsThenInverts) {
    // Top 3 rows (0.15 * 17 + 0.5) are all 100: the clip is 130.
    m_crop[static_cast<std::size_t>(12 * kW + 15)] = 250;
    m_crop[static_cast<std::size_t>(13 * kW + 15)] = 129;
    m_crop[static_cast<std::size_t>(13 * kW + 16)] = 131;
    const lpr::Char_Region region =
        lpr::PrepareCharRegion(m_crop.data(), kW, kH, m_boxes, 2, m_readBoxes, m_arena.get());
    ASSERT_NE(region.pixels, nullptr);
    auto at = [&](int32_t x, int32_t y) {
        return region.pixels[static_cast<std::size_t>((y - 3) * region.width + (x - 10))];
    };
    // A plain 100 inverts to 155; 250 and 131 are clipped to 130 before inverting, while 129 lies
    // below the clip and is only inverted.
    EXPECT_EQ(at(11, 5), 155);
    EXPECT_EQ(at(15, 12), 255 - 130);
    EXPECT_EQ(at(15, 13), 255 - 129);
    EXPECT_EQ(at(16, 13), 255 - 130);
    lpr::ArenaReleaseB(region.pixels, m_arena.get());
}

TEST_F(CharRegionTest, RegionWithoutASampleIsNotWiped) {
    // One row and five columns: no pixel to take the clip level from.
    const int16_t thin[1][4] = {{10, 5, 15, 6}};
    m_crop[static_cast<std::size_t>(5 * kW + 12)] = 220;
    // Without a sample there is no clip: the 220 at column 12 inverts to 35, and its neighbours of
    // 100 give 155.
    const lpr::Char_Region region =
        lpr::PrepareCharRegion(m_crop.data(), kW, kH, thin, 1, m_readBoxes, m_arena.get());
    ASSERT_NE(region.pixels, nullptr);
    EXPECT_EQ(region.width, 5);
    EXPECT_EQ(region.height, 1);
    EXPECT_EQ(region.pixels[0], 155);
    EXPECT_EQ(region.pixels[2], 35);
    lpr::ArenaReleaseB(region.pixels, m_arena.get());
}

TEST_F(CharRegionTest, BoxesOutsideTheCropGiveNoRegion) {
    // A left of 70 lies past the 60-wide crop, and the second box has its left 20 beyond its right
    // 10; neither yields a region or leaves a block taken.
    const int16_t outside[1][4] = {{70, 2, 80, 20}};
    const int16_t inverted[1][4] = {{20, 10, 10, 20}};
    EXPECT_EQ(lpr::PrepareCharRegion(m_crop.data(), kW, kH, outside, 1, m_readBoxes, m_arena.get())
                  .pixels,
              nullptr);
    EXPECT_EQ(lpr::PrepareCharRegion(m_crop.data(), kW, kH, inverted, 1, m_readBoxes, m_arena.get())
                  .pixels,
              nullptr);
    EXPECT_TRUE(m_arena.empty());
}

TEST_F(CharRegionTest, FeaturesAndReadingLeaveTheArenaAsTheyFoundIt) {
    // 512 feature bytes per box, two boxes.
    std::vector<uint8_t> features(2 * 512);
    EXPECT_EQ(
        lpr::PlateCharFeatures(m_crop.data(), kW, kH, m_boxes, 2, features.data(), m_arena.get()),
        0);
    EXPECT_TRUE(m_arena.empty());
    lpr::Char_Code codes[2];
    lpr::Char_Candidates candidates[2];
    // Both pattern bytes come back as the codes with no model passed, so this call checks only
    // that the reading path gives back every arena block it takes.
    EXPECT_EQ(lpr::ReadPlateCharRegion(m_crop.data(), kW, kH, m_boxes, 2, "W7", codes, candidates,
                                       m_arena.get()),
              0);
    EXPECT_EQ(codes[0].code, 'W');
    EXPECT_EQ(codes[1].code, '7');
    EXPECT_TRUE(m_arena.empty());
}

} // namespace
