#include "engine/char_prescale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "test_arena.h"

namespace {

using kestrune::test::TestArena;

TEST(PrescaleChar, FactorByLargerSide) {
    struct Case {
        int32_t side;
        int32_t factor; // upscale factor, 1 copy, -k box average by k
    };
    const Case cases[] = {{1, 4},  {7, 4},  {8, 3},   {9, 3},   {10, 2},  {15, 2},
                          {16, 1}, {63, 1}, {64, -2}, {95, -2}, {96, -3}, {200, -6}};
    for (const Case &c : cases) {
        EXPECT_EQ(lpr::PrescaleFactor(c.side, 3), c.factor) << "width " << c.side;
        EXPECT_EQ(lpr::PrescaleFactor(3, c.side), c.factor) << "height " << c.side;
    }
}

TEST(PrescaleChar, OutputSizesAndBox) {
    struct Case {
        int32_t w, h, outW, outH;
    };
    const Case cases[] = {
        {5, 7, 17, 25},   // x4: (w - 1) 4 + 1
        {6, 9, 16, 25},   // x3
        {8, 15, 15, 29},  // x2
        {12, 16, 12, 16}, // copy
        {30, 63, 30, 63}, // copy
        {32, 64, 16, 32}, // /2
        {50, 100, 16, 33} // /3
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> crop(static_cast<std::size_t>(c.w * c.h), 80);
        std::vector<uint8_t> out(lpr::kPrescaleCapacity);
        int16_t box[4] = {0, 0, static_cast<int16_t>(c.w), static_cast<int16_t>(c.h)};
        int32_t w1 = 0;
        int32_t h1 = 0;
        TestArena arena;
        ASSERT_EQ(lpr::PrescaleChar(crop.data(), c.w, c.h, box, out.data(), &w1, &h1, arena.get()),
                  0);
        EXPECT_EQ(w1, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h1, c.outH) << c.w << "x" << c.h;
        // The box follows the image and still covers it.
        EXPECT_EQ(box[0], 0);
        EXPECT_EQ(box[1], 0);
        EXPECT_EQ(box[2], c.outW);
        EXPECT_EQ(box[3], c.outH);
        EXPECT_TRUE(arena.empty());
    }
}

TEST(PrescaleChar, InvertsThenStretches) {
    // A dark stroke (20) on a light ground (200): inverted the stroke is 235 and the ground
    // 55; stretched, the ground (more than 10 %) goes to 0 and the stroke to 255.
    std::vector<uint8_t> crop(20 * 40, 200);
    for (int y = 5; y < 35; ++y) {
        for (int x = 8; x < 12; ++x) {
            crop[static_cast<std::size_t>(y * 20 + x)] = 20;
        }
    }
    std::vector<uint8_t> out(lpr::kPrescaleCapacity);
    int16_t box[4] = {0, 0, 20, 40};
    int32_t w1 = 0;
    int32_t h1 = 0;
    TestArena arena;
    lpr::PrescaleChar(crop.data(), 20, 40, box, out.data(), &w1, &h1, arena.get());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[static_cast<std::size_t>(10 * 20 + 9)], 255);
}

TEST(UpscaleBilinear, InterpolatesBetweenSamples) {
    const uint8_t src[] = {0, 120, 60, 200}; // 2 x 2
    uint8_t dst[25];
    lpr::UpscaleBilinear(src, 2, 2, dst, 4); // 5 x 5
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[4], 120);
    EXPECT_EQ(dst[20], 60);
    EXPECT_EQ(dst[24], 200);
    // Row 0, column 2: half way between 0 and 120.
    EXPECT_EQ(dst[2], 60);
    // Row 2, column 0: fy = 2 * 16384, wy = 32768: 0 + (60 * 32768) >> 16 = 30.
    EXPECT_EQ(dst[10], 30);
    // Factor 1 copies.
    uint8_t copy[4];
    lpr::UpscaleBilinear(src, 2, 2, copy, 1);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 4), std::vector<uint8_t>(src, src + 4));
}

TEST(DownscaleBoxAverage, AveragesInnerBlocksAndTakesCornersAtTheFarEdges) {
    // 6 x 6 by 2 to 3 x 3: blocks whose far side reaches w - 1 or h - 1 take their top-left
    // pixel.
    std::vector<uint8_t> src(36);
    for (int i = 0; i < 36; ++i) {
        src[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 7);
    }
    uint8_t dst[9];
    lpr::DownscaleBoxAverage(src.data(), 6, 6, dst, 2);
    EXPECT_EQ(dst[0], (0 + 7 + 42 + 49) / 4);
    EXPECT_EQ(dst[1], (14 + 21 + 56 + 63) / 4);
    EXPECT_EQ(dst[2], src[4]);     // c k + k = 6 >= 5
    EXPECT_EQ(dst[6], src[4 * 6]); // r k + k = 6 >= 5
    EXPECT_EQ(dst[8], src[4 * 6 + 4]);
}

TEST(StretchContrast, UniformCrops) {
    for (int value : {0, 1, 100, 253, 254, 255}) {
        std::vector<uint8_t> image(30 * 30, static_cast<uint8_t>(value));
        TestArena arena;
        lpr::StretchContrast(image.data(), 30, 30, arena.get());
        const uint8_t expected = value == 255 ? 255 : 0;
        EXPECT_EQ(std::count(image.begin(), image.end(), expected), 900) << value;
        EXPECT_TRUE(arena.empty());
    }
}

TEST(StretchContrast, NinetyPercentOneValue) {
    // 91 of 100 pixels are 40, the rest brighter: 40 goes to 0, every brighter value to 255.
    std::vector<uint8_t> image(100, 40);
    const uint8_t brighter[] = {41, 42, 60, 90, 128, 200, 230, 254, 255};
    std::copy(std::begin(brighter), std::end(brighter), image.begin());
    TestArena arena;
    lpr::StretchContrast(image.data(), 10, 10, arena.get());
    EXPECT_EQ(std::count(image.begin(), image.end(), 255), 9);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0), 91);
}

TEST(StretchContrast, SpreadsTheMiddleLinearly) {
    // 100 pixels: 20 of 10, 60 spread over 50..109, 20 of 200: lo = 10, hi = 200.
    std::vector<uint8_t> image;
    image.insert(image.end(), 20, 10);
    for (int v = 50; v < 110; ++v) {
        image.push_back(static_cast<uint8_t>(v));
    }
    image.insert(image.end(), 20, 200);
    TestArena arena;
    lpr::StretchContrast(image.data(), 10, 10, arena.get());
    const int64_t slope = 1069547520 / (200 - 10);
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[20], static_cast<uint8_t>((slope * (50 - 10)) >> 22));
    EXPECT_EQ(image[99], 255);
}

TEST(NormaliseCharImage, AlwaysSixteenByThirtyTwo) {
    for (const auto &[w, h] :
         {std::pair{1, 1}, std::pair{1, 40}, std::pair{40, 1}, std::pair{16, 32}, std::pair{25, 29},
          std::pair{63, 63}, std::pair{3, 47}}) {
        // Exactly w x h bytes on the heap, so a read outside shows under the sanitizer.
        std::vector<uint8_t> src(static_cast<std::size_t>(w * h));
        for (std::size_t i = 0; i < src.size(); ++i) {
            src[i] = static_cast<uint8_t>(i * 13);
        }
        int16_t box[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        std::vector<uint8_t> dst(612);
        int32_t w2 = 0;
        int32_t h2 = 0;
        lpr::NormaliseCharImage(src.data(), w, h, box, dst.data(), &w2, &h2);
        EXPECT_EQ(w2, 16) << w << "x" << h;
        EXPECT_EQ(h2, 32) << w << "x" << h;
        EXPECT_EQ(box[0], 0);
        EXPECT_EQ(box[1], 0);
        EXPECT_EQ(box[2], 16);
        EXPECT_EQ(box[3], 32);
    }
}

TEST(NormaliseCharImage, OnePixelWideCropRepeatsItsColumn) {
    std::vector<uint8_t> src(32);
    for (int y = 0; y < 32; ++y) {
        src[static_cast<std::size_t>(y)] = static_cast<uint8_t>(y * 8);
    }
    int16_t box[4] = {0, 0, 1, 32};
    std::vector<uint8_t> dst(612);
    int32_t w2 = 0;
    int32_t h2 = 0;
    lpr::NormaliseCharImage(src.data(), 1, 32, box, dst.data(), &w2, &h2);
    for (int y = 0; y < 32; ++y) {
        for (int x = 1; x < 16; ++x) {
            ASSERT_EQ(dst[static_cast<std::size_t>(y * 16 + x)],
                      dst[static_cast<std::size_t>(y * 16)]);
        }
    }
    // Same size: rows map one to one except the last, held 1.1 rows from the end.
    EXPECT_EQ(dst[5 * 16], 40);
    EXPECT_EQ(dst[30 * 16], 240);
}

} // namespace
