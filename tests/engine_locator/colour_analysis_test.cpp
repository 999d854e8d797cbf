#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/colour_analysis.h"
#include "engine/source_pixels.h"
#include "tests/engine_locator/drawn_image.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

TEST(CharColour, Classes) {
    const struct {
        int32_t r, g, b, colourClass;
    } cases[] = {
        {40, 40, 200, kCharBlue},      // blue beyond the tolerance
        {40, 40, 40, kCharNeutral},    // dark
        {0, 0, 0, kCharNeutral},       // sum 0
        {200, 30, 30, kCharRed},       // nearest (100, 0, 0)
        {200, 200, 20, kCharYellow},   // nearest (50, 50, 0)
        {30, 200, 30, kCharGreen},     // nearest (0, 100, 0)
        {200, 200, 200, kCharNeutral}, // (33, 33, 33)
        {100, 100, 104, kCharNeutral}, // B - G = 4 is within 5 % of 104 (5): not blue
        {100, 100, 106, kCharBlue},    // 6 is beyond it
        // The bands of the blue tolerance: 5 % up to B = 120, 15 % up to 200, 20 % above.
        {110, 110, 120, kCharBlue},    // 10 beyond 6
        {114, 114, 121, kCharNeutral}, // 7 within 18: nearest (33, 33, 33)
        {165, 165, 200, kCharBlue},    // 35 beyond 30
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyCharColour(c.r, c.g, c.b), c.colourClass)
            << c.r << "," << c.g << "," << c.b;
}

TEST(Conversions, TruncAndYuv) {
    EXPECT_EQ(Trunc(-5), 0);
    EXPECT_EQ(Trunc(70000), 65280);
    EXPECT_EQ(Trunc(1234), 1234);
    const struct {
        uint8_t y, u, v, r, g, b;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},  {235, 128, 128, 255, 255, 255}, {81, 90, 240, 255, 0, 0},
        {145, 54, 34, 0, 255, 1}, {41, 240, 110, 0, 0, 255},      {126, 128, 128, 128, 128, 128},
    };
    for (const auto &c : cases) {
        uint8_t r, g, b;
        YuvToRgb(c.y, c.u, c.v, &r, &g, &b);
        EXPECT_EQ(r, c.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(g, c.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(b, c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    }
}

TEST(Conversions, HueSpreadAndPixelCodes) {
    float h, s, v;
    RgbToHsv(255, 0, 4, &h, &s, &v);
    EXPECT_NEAR(h, 359.06f, 0.01f);
    RgbToHsv(0, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(ColourSpread(10, 20, 30), 20); // mean 20
    EXPECT_EQ(ColourSpread(0, 0, 1), 1);     // mean 0.33 rounds to 0

    const struct {
        int32_t r, g, b, threshold, code;
    } cases[] = {
        {255, 0, 4, 100, kPixelRed},  // hue 359: 4 degrees from 355
        {255, 21, 0, 100, kPixelRed}, // hue 5: 10 degrees from 355 across 0
        {255, 200, 0, 100, kPixelYellow}, {0, 255, 100, 100, kPixelGreen},
        {0, 60, 255, 100, kPixelBlue},    {208, 208, 208, 100, kPixelWhite},
        {207, 207, 207, 100, kPixelGrey}, {207, 207, 207, 207, kPixelBlack},
        {90, 90, 90, 90, kPixelBlack},    {91, 91, 91, 90, kPixelGrey},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyPixelColour(c.r, c.g, c.b, c.threshold), c.code)
            << c.r << "," << c.g << "," << c.b;
}

class VehicleArea : public ::testing::Test {
protected:
    probe::Front_End m_engine{70, 400};
};

TEST_F(VehicleArea, StandardBoxWhenNoPlateWasFound) {
    const struct {
        int32_t w, h, left, top, width, height;
    } cases[] = {{400, 300, 174, 199, 53, 16}, {1000, 750, 434, 496, 133, 42}};
    for (const auto &c : cases) {
        test::Drawn_Image image(c.w, c.h, 200, 30, 30); // a red car
        Plate_Record records[kMaxPlateRecords] = {};
        int32_t count = 0;
        const VX_RECT region{0, 0, c.w, c.h};
        EXPECT_EQ(VehicleAreaColours(image.data(), c.w, c.h, records, &count, &region,
                                     &m_engine.settings()),
                  0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(records[0].left, c.left);
        EXPECT_EQ(records[0].top, c.top);
        EXPECT_EQ(records[0].right - records[0].left, c.width);
        EXPECT_EQ(records[0].bottom - records[0].top, c.height);
        EXPECT_EQ(records[0].vehicleColour1, kPixelRed);
    }
}

TEST_F(VehicleArea, ColoursOfTheBodyAbovePlates) {
    test::Drawn_Image image(400, 300, 240, 240, 240);
    image.Fill(0, 0, 400, 120, 20, 40, 200); // blue body far above the plates
    Plate_Record records[kMaxPlateRecords] = {};
    // Plate 1 well below the top: its area (rows 80 .. 179) is blue, then white.
    records[0].left = 150;
    records[0].top = 200;
    records[0].right = 250;
    records[0].bottom = 220;
    // Plate 2 at the top: no rows above it.
    records[1].left = 10;
    records[1].top = 15;
    records[1].right = 60;
    records[1].bottom = 30;
    int32_t count = 2;
    ASSERT_EQ(
        VehicleAreaColours(image.data(), 400, 300, records, &count, nullptr, &m_engine.settings()),
        0);
    EXPECT_EQ(records[0].vehicleColour1, kPixelWhite);
    EXPECT_EQ(records[0].vehicleColour2, kPixelBlue);
    EXPECT_EQ(records[1].vehicleColour1, kPixelBlack);
    EXPECT_EQ(records[1].vehicleColour2, kPixelBlack);
}

TEST_F(VehicleArea, PlateLumaRangeIncludesTheRightAndBottomEdges) {
    // A dark plate 100 .. 104 x 200 .. 204 whose bottom-right pixel alone is white: the
    // luma range reaches 255 only when that pixel is sampled, and with it the threshold
    // that decides whether the grey body above counts as grey (luma 100 above 20) or black
    // (below (20 + 255) / 2).
    test::Drawn_Image image(300, 300, 100, 100, 100);
    image.Fill(100, 200, 105, 205, 20, 20, 20);
    image.Fill(104, 204, 105, 205, 255, 255, 255);
    Plate_Record records[kMaxPlateRecords] = {};
    records[0].left = 100;
    records[0].top = 200;
    records[0].right = 104;
    records[0].bottom = 204;
    int32_t count = 1;
    ASSERT_EQ(
        VehicleAreaColours(image.data(), 300, 300, records, &count, nullptr, &m_engine.settings()),
        0);
    EXPECT_EQ(records[0].vehicleColour1, kPixelBlack);
}

TEST_F(VehicleArea, RefusesMissingInput) {
    test::Drawn_Image image(100, 100, 0, 0, 0);
    Plate_Record records[2] = {};
    int32_t count = -1;
    EXPECT_EQ(
        VehicleAreaColours(image.data(), 100, 100, records, &count, nullptr, &m_engine.settings()),
        -99);
    count = 0;
    EXPECT_EQ(VehicleAreaColours(nullptr, 100, 100, records, &count, nullptr, &m_engine.settings()),
              -99);
    EXPECT_EQ(
        VehicleAreaColours(image.data(), 100, 100, nullptr, &count, nullptr, &m_engine.settings()),
        -99);
}

TEST(MeanColours, CandidatePixelsByPolarityAtHalfSizeOfAnOddWidth) {
    // A 101-wide source at half size: grey pixel (x, y) reads source (2x, 2y).
    probe::Front_End engine(70, 400);
    test::Drawn_Image image(101, 60, 10, 20, 30);
    for (int32_t y = 0; y < 60; y += 2)
        for (int32_t x = 0; x < 101; x += 2)
            image.Fill(x, y, x + 1, y + 1, 200, 100, 50);
    engine.MakeGrey(image.data(), 101, 60, 2);
    ASSERT_EQ(engine.greyWidth(), 50);
    // Mark the left half of the grey image as bright.
    Pipeline_State &p = engine.pipeline();
    std::vector<uint8_t> bits(static_cast<size_t>(7) * 30, 0);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t b = 0; b < 3; ++b)
            bits[static_cast<size_t>(y) * 7 + b] = 0xFF;
    p.bitImageA = bits.data();
    p.pass = 0;
    Plate_Area candidate{};
    candidate.left = 10;
    candidate.top = 5;
    candidate.right = 40;
    candidate.bottom = 20;
    candidate.polarity = 0x80;
    CandidateMeanColours(&candidate, 1, &engine.settings());
    EXPECT_EQ(candidate.colour1[0], 200);
    EXPECT_EQ(candidate.colour1[1], 100);
    EXPECT_EQ(candidate.colour1[2], 50);
    CandidateMeanColours(&candidate, 0, &engine.settings()); // the clear columns 24 .. 39
    EXPECT_EQ(candidate.colour1[0], 200);
    candidate.left = 0;
    candidate.right = 0;
    CandidateMeanColours(&candidate, 1, &engine.settings()); // nothing: black
    EXPECT_EQ(candidate.colour1[0], 0);
}

// Means of sums on both sides of 32 bits, and of counts beyond them, are the plain quotients
// (at most 255); no pixels give black.
TEST(MeanColours, SumsOfEveryWidthDivideAsWholeNumbers) {
    constexpr uint64_t k32 = uint64_t{1} << 32;
    struct Case {
        uint64_t sum;
        uint64_t count;
    };
    const Case cases[] = {{0, 0},
                          {255, 0},
                          {254, 1},
                          {1000, 7},
                          {k32 - 1, k32 - 1},
                          {k32 - 1, 16843010},
                          {k32, 16843010},
                          {k32 + 5, 16843010},
                          {3 * k32, 50529027},
                          {k32 - 2, k32},
                          {k32 * 200, k32},
                          {k32 * 300, k32}};
    for (const Case &c : cases) {
        // The wide sum in each channel in turn.
        for (int32_t wide = 0; wide < 3; ++wide) {
            uint64_t sums[3] = {7, 7, 7};
            sums[wide] = c.sum;
            uint8_t out[3];
            ColourMeans(sums, c.count, kPixelLayoutRGB, out);
            const uint64_t n = c.count == 0 ? 1 : c.count;
            for (int32_t ch = 0; ch < 3; ++ch)
                EXPECT_EQ(out[ch], std::min<uint64_t>(sums[ch] / n, 255))
                    << "sum " << sums[ch] << " count " << c.count << " channel " << ch;
        }
    }
}

TEST(MeanColours, ForegroundAndBackgroundOfAMask) {
    probe::Front_End engine(70, 400);
    test::Drawn_Image image(60, 40, 0, 0, 255);
    image.Fill(20, 10, 30, 30, 255, 255, 255);
    engine.MakeGrey(image.data(), 60, 40, 1);
    // The candidate's crop from (10, 5), 40 x 30; the mask marks the white block.
    std::vector<uint8_t> mask(40 * 30, 0);
    for (int32_t y = 5; y < 25; ++y)
        for (int32_t x = 10; x < 20; ++x)
            mask[static_cast<size_t>(y) * 40 + x] = 1;
    uint8_t back[3], fore[3];
    MeanForeBackColour(mask.data(), 40, 30, 10, 5, back, fore, PlateRECT{15, 8, 35, 28},
                       &engine.settings());
    EXPECT_EQ(fore[0], 255);
    EXPECT_EQ(fore[2], 255);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[2], 255);

    Plate_Area candidate{};
    candidate.left = 10;
    candidate.top = 5;
    candidate.right = 50;
    candidate.bottom = 35;
    // Boxes 3 and 4 cover the white block: their middle third is white in the mask.
    const PlateRECT boxes[4] = {{0, 0, 5, 20}, {5, 0, 9, 20}, {10, 5, 15, 25}, {14, 5, 20, 25}};
    int32_t r, g, b;
    SampleCharColour(mask.data(), &candidate, boxes, 4, &r, &g, &b, &engine.settings());
    EXPECT_EQ(ClassifyCharColour(r, g, b), kCharNeutral);
    EXPECT_EQ(r, 255);
    SampleCharColour(mask.data(), &candidate, boxes, 2, &r, &g, &b, &engine.settings());
    EXPECT_EQ(r + g + b, 0);
}

} // namespace
} // namespace lpr

namespace lpr {
namespace {

TEST(MeanColours, PlanarYuvMeansAreConverted) {
    // Y 81, U 90, V 240 everywhere: pure red once the means are converted.
    probe::Front_End engine(70, 200, kPixelLayoutYUV);
    const int32_t w = 64, h = 32;
    std::vector<uint8_t> yuv(static_cast<size_t>(w) * h * 2);
    std::fill(yuv.begin(), yuv.begin() + w * h, 81);
    std::fill(yuv.begin() + w * h, yuv.begin() + w * h + (w / 2) * h, 90);
    std::fill(yuv.begin() + w * h + (w / 2) * h, yuv.end(), 240);
    engine.MakeGrey(yuv.data(), w, h, 1);
    engine.BuildEdges(probe::WholeImage(w, h));
    Plate_Area candidate{};
    candidate.left = 10;
    candidate.top = 5;
    candidate.right = 50;
    candidate.bottom = 25;
    candidate.polarity = 0x80;
    CandidateMeanColours(&candidate, 0, &engine.settings()); // every bit is clear
    EXPECT_EQ(candidate.colour1[0], 255);
    EXPECT_EQ(candidate.colour1[1], 0);
    EXPECT_EQ(candidate.colour1[2], 0);
    int32_t c1 = -1, c2 = -1;
    VehicleColourStats(10, 25, 50, 30, w, &engine.settings(), &c1, &c2);
    EXPECT_EQ(c1, 0); // no vehicle colours from planar sources
    EXPECT_EQ(c2, 0);
}

} // namespace
} // namespace lpr

namespace lpr {
namespace {

TEST(SourceSamples, LastColumnOfAnOddPlanarWidthSharesTheChromaBeforeIt) {
    // Width 5: luma 5 bytes, then U and V planes of 2 columns each.
    const uint8_t planes[] = {1, 2, 3, 4, 5, 10, 20, 30, 40};
    Source_View view{planes, 5, 1, 5, 1, kPixelLayoutYUV, 0};
    int32_t samples[3];
    ReadSourceSamples(view, 4, 0, samples);
    EXPECT_EQ(samples[0], 5);
    EXPECT_EQ(samples[1], 20);
    EXPECT_EQ(samples[2], 40);
    ReadSourceSamples(view, 3, 0, samples);
    EXPECT_EQ(samples[1], 20);
    ReadSourceSamples(view, 1, 0, samples);
    EXPECT_EQ(samples[1], 10);
    EXPECT_EQ(samples[2], 30);
}

} // namespace
} // namespace lpr
