/*
 * Tests feature extraction from a 16 × 32 character image into 512 bytes. This covers filtering
 * into response maps, normalising them through a quantiser, pooling with weighted windows, and the
 * full ExtractCharFeatures path checked against a golden vector. FeaturesOf runs the whole path
 * with its output prefilled, so any byte left unwritten stands out, and it checks that the arena
 * is released. RandomStrokes draws reproducible line images for the property tests.
 */
#include "engine/char_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "golden_file.h"
#include "test_arena.h"

namespace {

using kestrune::test::TestArena;
using Image = std::array<uint8_t, lpr::kCharImageSize>;
using Features = std::array<uint8_t, lpr::kCharFeatureSize>;

// The box covers the whole image; its last two entries are width and height, as in the {0, 0, w,
// h} boxes elsewhere.
const int16_t kWholeBox[4] = {0, 0, 16, 32};

Features FeaturesOf(const Image &image) {
    TestArena arena;
    Features out{};
    out.fill(0xEE);
    EXPECT_EQ(lpr::ExtractCharFeatures(image.data(), 16, 32, kWholeBox, out.data(), arena.get()),
              0);
    EXPECT_TRUE(arena.empty());
    return out;
}

// Draws four straight strokes of 20 steps each, wrapping around the image, with intensities
// 150..255. When dx and dy are both 0, a stroke is a single pixel.
Image RandomStrokes(uint32_t seed) {
    std::mt19937 random(seed);
    Image image{};
    for (int stroke = 0; stroke < 4; ++stroke) {
        const int x0 = static_cast<int>(random() % 16);
        const int y0 = static_cast<int>(random() % 32);
        const int dx = static_cast<int>(random() % 3) - 1;
        const int dy = static_cast<int>(random() % 3) - 1;
        for (int step = 0; step < 20; ++step) {
            // Adding 16 before the second modulo keeps the column non-negative, because C++ %
            // keeps the dividend's sign.
            const int x = ((x0 + dx * step) % 16 + 16) % 16;
            const int y = ((y0 + dy * step) % 32 + 32) % 32;
            image[static_cast<std::size_t>(y * 16 + x)] =
                static_cast<uint8_t>(150 + random() % 106);
        }
    }
    return image;
}

TEST(CharFeatureTables, SquareRootTableRoundsToNearest) {
    EXPECT_EQ(lpr::kFeatureSqrtTable[0], 0);
    EXPECT_EQ(lpr::kFeatureSqrtTable[1], 1);
    EXPECT_EQ(lpr::kFeatureSqrtTable[2], 1);
    EXPECT_EQ(lpr::kFeatureSqrtTable[3], 2);
    EXPECT_EQ(lpr::kFeatureSqrtTable[6], 2);
    EXPECT_EQ(lpr::kFeatureSqrtTable[7], 3);
    EXPECT_EQ(lpr::kFeatureSqrtTable[240], 15);
    EXPECT_EQ(lpr::kFeatureSqrtTable[241], 16);
    EXPECT_EQ(lpr::kFeatureSqrtTable[255], 16);
}

// A flat image has no intensity change, so every filter response and every feature is zero.
TEST(CharFeatures, FlatImagesGiveZeros) {
    for (uint8_t value : {0, 1, 128, 255}) {
        Image image{};
        image.fill(value);
        const Features f = FeaturesOf(image);
        EXPECT_EQ(std::count(f.begin(), f.end(), 0), 512) << "value " << int(value);
    }
}

TEST(CharFeatures, EveryByteAtMostEight) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Features f = FeaturesOf(RandomStrokes(seed));
        EXPECT_LE(*std::max_element(f.begin(), f.end()), 8) << "seed " << seed;
        // Strokes must produce at least one nonzero feature, so the bound is not met trivially.
        EXPECT_GT(std::count_if(f.begin(), f.end(), [](uint8_t v) { return v > 0; }), 0);
    }
}

// Filtering wraps around the image edges, so cyclically shifting the input must shift every map by
// the same amount, including after normalisation.
TEST(CharFeatures, CyclicShiftShiftsTheMaps) {
    const Image image = RandomStrokes(7);
    for (const auto &[sy, sx] :
         {std::pair{0, 3}, std::pair{5, 0}, std::pair{31, 15}, std::pair{17, 9}}) {
        Image shifted{};
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 16; ++x) {
                shifted[static_cast<std::size_t>(((y + sy) % 32) * 16 + (x + sx) % 16)] =
                    image[static_cast<std::size_t>(y * 16 + x)];
            }
        }
        std::vector<int32_t> maps(lpr::kResponseMapsSize);
        std::vector<int32_t> shiftedMaps(lpr::kResponseMapsSize);
        TestArena arena;
        lpr::FilterCharImage(image.data(), 16, 32, kWholeBox, maps.data(), arena.get());
        lpr::FilterCharImage(shifted.data(), 16, 32, kWholeBox, shiftedMaps.data(), arena.get());
        lpr::NormaliseResponses(maps.data());
        lpr::NormaliseResponses(shiftedMaps.data());
        for (int m = 0; m < 4; ++m) {
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 16; ++x) {
                    ASSERT_EQ(maps[static_cast<std::size_t>(m * 512 + y * 16 + x)],
                              shiftedMaps[static_cast<std::size_t>(m * 512 + ((y + sy) % 32) * 16 +
                                                                   (x + sx) % 16)])
                        << "map " << m << " at " << y << "," << x << " shift " << sy << "," << sx;
                }
            }
        }
    }
}

// Every normalised value must lie in -17..18.
TEST(CharFeatures, NormalisedResponsesComeFromTheQuantiser) {
    std::vector<int32_t> maps(lpr::kResponseMapsSize);
    TestArena arena;
    const Image image = RandomStrokes(3);
    lpr::FilterCharImage(image.data(), 16, 32, kWholeBox, maps.data(), arena.get());
    lpr::NormaliseResponses(maps.data());
    for (int32_t v : maps) {
        ASSERT_GE(v, -17);
        ASSERT_LE(v, 18);
    }
}

TEST(CharFeatures, EachKernelPassDividesBy32) {
    // An impulse of 255 at row 16, column 8. Map 0 smooths along the row, then takes strokes
    // down the column: 1000 x 255 / 32 = 7968 after the first pass at the impulse (906 x 255
    // / 32 = 7219 one column right), then 1000, 321 and -505 times that, / 32, at the impulse
    // and one and two rows below.
    Image image{};
    image[16 * 16 + 8] = 255;
    std::vector<int32_t> maps(lpr::kResponseMapsSize, 0);
    TestArena arena;
    ASSERT_EQ(lpr::FilterCharImage(image.data(), 16, 32, kWholeBox, maps.data(), arena.get()), 0);
    EXPECT_EQ(maps[16 * 16 + 8], 249000);
    EXPECT_EQ(maps[16 * 16 + 9], 225593);
    EXPECT_EQ(maps[17 * 16 + 8], 79929);
    EXPECT_EQ(maps[18 * 16 + 8], -125745);
}

// Values strictly between mn and mp become 0. The others are reduced by the threshold, scaled and
// quantised.
TEST(CharFeatures, ThresholdAndScaleOfOneMap) {
    // Map 0: max 512, positives sum to 1281 (mp = 2), negatives to -1025 (mn = -2, toward
    // zero), scale 30 * 2^24 / 512 = 983040.
    std::vector<int32_t> maps(lpr::kResponseMapsSize, 0);
    const int32_t raw[] = {512, 256, 1, 2, -1024, -1, 510};
    std::copy(std::begin(raw), std::end(raw), maps.begin());
    lpr::NormaliseResponses(maps.data());
    const int32_t expected[] = {
        18,  // 510 * 983040 >> 24 = 29, index 59
        12,  // 254: 14, index 44
        0,   // below mp
        0,   // equal to mp: kept, then 2 - 2 = 0
        -17, // -1022: -60, clamped to index 0
        0,   // above mn
        18,  // 508: 29
        0,   // zero stays zero
    };
    EXPECT_EQ(std::vector<int32_t>(maps.begin(), maps.begin() + 8),
              std::vector<int32_t>(std::begin(expected), std::end(expected)));
    // Map 1 has maximum 0: it and the maps after it keep their raw values.
    maps[512] = -5;
    maps[1024] = 99;
    lpr::NormaliseResponses(maps.data());
    EXPECT_EQ(maps[512], -5);
    EXPECT_EQ(maps[1024], 99);
}

// Cell windows are 4 × 4 with a stride of 2, so neighbouring cells share rows and columns. The
// parts of a window outside the plane are skipped.
TEST(CharFeatures, PoolingWeightsWindowsOverTheEdges) {
    // Cell (i, j) reads rows 2i - 1 .. 2i + 2 and columns 2j - 1 .. 2j + 2.
    std::vector<int32_t> plane(256, 0);
    std::vector<int32_t> out(64, 0);
    plane[0] = 1;          // row 0, column 0: only cell (0, 0), weight [1][1]
    plane[5 * 16 + 6] = 3; // row 5 (a = 2 of i = 2, a = 0 of i = 3), column 6 (b = 3 of
                           // j = 2, b = 1 of j = 3)
    lpr::PoolResponses(plane.data(), out.data(), 16);
    EXPECT_EQ(out[0], 2 * 9457);
    EXPECT_EQ(out[2 * 8 + 2], 2 * 3 * lpr::kPoolWeights[2][3]);
    EXPECT_EQ(out[2 * 8 + 3], 2 * 3 * lpr::kPoolWeights[2][1]);
    EXPECT_EQ(out[3 * 8 + 2], 2 * 3 * lpr::kPoolWeights[0][3]);
    EXPECT_EQ(out[3 * 8 + 3], 2 * 3 * lpr::kPoolWeights[0][1]);
    // Exactly five cells change: cell (0, 0) and the four cells whose windows contain row 5,
    // column 6.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 64 - 5);
    // Output is added to, not overwritten.
    lpr::PoolResponses(plane.data(), out.data(), 16);
    EXPECT_EQ(out[0], 4 * 9457);
}

TEST(CharFeatures, MatchesTheIndependentlyComputedGoldenVector) {
    // feature_golden.py computes the features from the formulas alone.
    std::ifstream file(kestrune::test::FixturePath("feature_golden.txt"));
    ASSERT_TRUE(file.good());
    // The file holds 32 hex lines of pixels, then 8 hex lines of expected features.
    const std::vector<uint8_t> pixels = kestrune::test::HexLines(file, 32);
    const std::vector<uint8_t> expected = kestrune::test::HexLines(file, 8);
    ASSERT_EQ(pixels.size(), 512u);
    ASSERT_EQ(expected.size(), 512u);
    Image image{};
    std::copy(pixels.begin(), pixels.end(), image.begin());
    const Features f = FeaturesOf(image);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.end()), expected);
    // Over 200 nonzero bytes are required, so the match cannot come from an all-zero vector.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t v) { return v > 0; }),
              200);
}

TEST(CharFeatures, RefusesOtherSizes) {
    Image image{};
    Features f{};
    TestArena arena;
    // A 32 × 16 image is refused with -99, and nothing is left allocated from the arena.
    EXPECT_EQ(lpr::ExtractCharFeatures(image.data(), 32, 16, kWholeBox, f.data(), arena.get()),
              -99);
    EXPECT_TRUE(arena.empty());
}

} // namespace
