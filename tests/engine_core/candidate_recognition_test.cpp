/*
 * Tests helpers of candidate recognition. RedColumnProfile sums, per candidate column, how far red
 * pixels exceed the mean of green and blue, reading the source through the pipeline's view, and
 * returns a threshold; RedColumnSpans turns that profile into column spans whose run length must
 * fall in a range. A plain per-pixel version of the profile is checked against the real one over
 * random layouts, scales and row orders. The remaining tests cover the GBK bytes of
 * AppendCharCode, BetterPlateResult's choice between two readings, the union of character boxes in
 * image coordinates, and SettleColourClass on black plates with coloured characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/candidate_recognition.h"
#include "engine/colour_analysis.h"
#include "engine/source_pixels.h"
#include "engine_fixture.h"

namespace lpr {
namespace {

using test::EngineFixture;

TEST(RedColumnSpans, RunLengthDecidesASpan) {
    struct Case {
        int32_t run;
        int32_t spans;
    };
    // Runs of 9 to 24 columns make one span; 8 or 25 make none, so the length is bounded on both
    // sides.
    const Case cases[] = {{8, 0}, {9, 1}, {24, 1}, {25, 0}};
    for (const Case &c : cases) {
        // Below-threshold columns, a red run starting at column 10, then below again.
        std::vector<int32_t> profile(60, 5);
        for (int32_t x = 10; x < 10 + c.run; ++x)
            profile[x] = 100;
        int32_t spans[kMaxRedSpans][2];
        const int32_t n = RedColumnSpans(profile.data(), 60, 50.0f, spans, kMaxRedSpans);
        ASSERT_EQ(n, c.spans) << "run of " << c.run;
        if (n == 1) {
            EXPECT_EQ(spans[0][0], 10);
            // The span end is exclusive: a 9-column run from 10 is reported as [10, 19).
            EXPECT_EQ(spans[0][1], 10 + c.run);
        }
    }
}

TEST(RedColumnSpans, LeadingRedColumnsAndAnOpenRunGiveNoSpan) {
    std::vector<int32_t> profile(60, 5);
    for (int32_t x = 0; x < 12; ++x)
        profile[x] = 100; // red from the crop's left edge: skipped
    for (int32_t x = 40; x < 60; ++x)
        profile[x] = 100; // never ends inside the crop
    int32_t spans[kMaxRedSpans][2];
    // Neither run qualifies: one starts at column 0 with no column below the threshold before it,
    // the other reaches the last column without ending.
    EXPECT_EQ(RedColumnSpans(profile.data(), 60, 50.0f, spans, kMaxRedSpans), 0);
}

TEST(RedColumnSpans, EverySpanOfTheWidestReadCropIsKept) {
    // Red runs of 9 columns after every column below the threshold, as densely as spans
    // can lie, across a crop as wide as the character stage reads.
    std::vector<int32_t> profile(kMaxCharStageWidth, 5);
    // Column 0 and each tenth column stay at 5, so each run covers columns 10k + 1 .. 10k + 9, the
    // shortest length accepted.
    for (int32_t x = 0; x < kMaxCharStageWidth; ++x)
        if (x % 10 != 0)
            profile[x] = 100;
    int32_t spans[kMaxRedSpans][2];
    const int32_t n =
        RedColumnSpans(profile.data(), kMaxCharStageWidth, 50.0f, spans, kMaxRedSpans);
    // The first run is reported as [1, 10) and the 39th as [381, 390); the array of kMaxRedSpans
    // entries holds all 39.
    ASSERT_EQ(n, 39);
    EXPECT_EQ(spans[0][0], 1);
    EXPECT_EQ(spans[0][1], 10);
    EXPECT_EQ(spans[38][0], 381);
    EXPECT_EQ(spans[38][1], 390);
}

// A 100 x 40 R,G,B source of the given pixel as the pipeline's image (grey the same
// size), and an 80 x 30 candidate at (10, 5) in it.
struct Red_Profile_Scene {
    EngineFixture engine;
    std::vector<uint8_t> source;
    Plate_Area candidate{};

    // R,G,B interleaved with stride 300 = 100 * 3 and scale 1, so grey and source coordinates
    // coincide.
    Red_Profile_Scene(uint8_t red, uint8_t green, uint8_t blue) : source(100 * 40 * 3) {
        for (size_t i = 0; i < source.size(); i += 3) {
            source[i] = red;
            source[i + 1] = green;
            source[i + 2] = blue;
        }
        Pipeline_State *p = engine.settings.pipeline;
        p->sourcePixels = source.data();
        p->sourceWidth = 100;
        p->sourceHeight = 40;
        p->sourceStride = 300;
        p->sourceScale = 1;
        p->greyWidth = 100;
        p->greyHeight = 40;
        // With right 90 and bottom 35 the candidate is the 80 x 30 the tests pass.
        candidate.left = 10;
        candidate.top = 5;
        candidate.right = 90;
        candidate.bottom = 35;
    }
};

TEST(RedColumnProfile, NoRedPixelMeansNoSpan) {
    Red_Profile_Scene scene(128, 128, 128); // grey: nothing red
    EngineFixture &engine = scene.engine;
    std::vector<uint8_t> &source = scene.source;
    Plate_Area &candidate = scene.candidate;
    std::vector<int32_t> profile(80, -1);
    float threshold = -1.0f;
    EXPECT_FALSE(
        RedColumnProfile(&candidate, 80, 30, &engine.settings, profile.data(), &threshold));
    EXPECT_EQ(threshold, 0.0f);

    // A red stripe of 12 columns makes a profile whose threshold finds it.
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 40; x < 52; ++x) {
            uint8_t *px = &source[(y * 100 + x) * 3];
            px[0] = 200;
            px[1] = 40;
            px[2] = 40;
        }
    }
    ASSERT_TRUE(RedColumnProfile(&candidate, 80, 30, &engine.settings, profile.data(), &threshold));
    int32_t spans[kMaxRedSpans][2];
    ASSERT_EQ(RedColumnSpans(profile.data(), 80, threshold, spans, kMaxRedSpans), 1);
    EXPECT_EQ(spans[0][0], 30);
    EXPECT_EQ(spans[0][1], 42);
}

// A pixel counts as red when red stands more than 14 above the mean of green and blue.
TEST(RedColumnProfile, RedMustExceedTheMeanOfGreenAndBlueByMoreThan14) {
    const struct {
        uint8_t red;
        bool counted;
    } cases[] = {{86, false}, {87, true}};
    for (const auto &c : cases) {
        Red_Profile_Scene scene(c.red, 72, 72); // 86 - (72 + 72) / 2 = 14
        EngineFixture &engine = scene.engine;
        Plate_Area &candidate = scene.candidate;
        std::vector<int32_t> profile(80, -1);
        float threshold = -1.0f;
        EXPECT_EQ(
            RedColumnProfile(&candidate, 80, 30, &engine.settings, profile.data(), &threshold),
            c.counted)
            << int(c.red);
        // Every pixel counted adds its excess (15) to its column: 30 rows.
        EXPECT_EQ(profile[0], c.counted ? 15 * 30 : 0) << int(c.red);
        // The threshold is ch / 7 times the mean excess of counted pixels; every counted pixel has
        // 15, so 30 / 7 * 15.
        EXPECT_FLOAT_EQ(threshold, c.counted ? 30 / 7.0f * 15 : 0.0f) << int(c.red);
    }
}

// The red column profile read pixel by pixel through the source view, as first written.
bool PlainRedColumnProfile(const Plate_Area *candidate, int32_t cw, int32_t ch,
                           Engine_Settings *settings, int32_t *profile, float *threshold) {
    const Source_View view = MakeSourceView(*settings);
    std::memset(profile, 0, sizeof(int32_t) * static_cast<size_t>(cw));
    int64_t total = 0;
    int64_t counted = 0;
    for (int32_t y = 0; y < ch; ++y) {
        const int32_t row = candidate->top + y;
        // Row 0 and rows at or past greyHeight are skipped, so candidates that run below the image
        // add nothing for those rows.
        if (row <= 0 || row >= settings->pipeline->greyHeight)
            continue;
        for (int32_t x = 0; x < cw; ++x) {
            int32_t rgb[3];
            ReadSourceSamples(view, candidate->left + x, row, rgb);
            // YUV samples are turned into R,G,B first, so each layout is judged in the same space.
            if (view.layout == kPixelLayoutYUV) {
                uint8_t r, g, b;
                YuvToRgb(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                         static_cast<uint8_t>(rgb[2]), &r, &g, &b);
                rgb[0] = r;
                rgb[1] = g;
                rgb[2] = b;
            }
            const int32_t d = rgb[0] - (rgb[1] + rgb[2]) / 2;
            // Besides an excess above 14, red must also exceed green and blue each on its own.
            if (d > 14 && rgb[1] < rgb[0] && rgb[2] < rgb[0]) {
                profile[x] += d;
                total += d;
                ++counted;
            }
        }
    }
    *threshold = counted == 0 ? 0.0f
                              : (static_cast<float>(ch) / 7.0f) * static_cast<float>(total) /
                                    static_cast<float>(counted);
    return counted != 0;
}

TEST(RedColumnProfile, EveryLayoutScaleAndRowOrderAsThePlainProfile) {
    // Random sources in R,G,B, B,G,R and planar YUV, read at full and half size, stored
    // top-down and bottom-up, with candidates from the image's first row to its last.
    std::mt19937 random(117);
    int32_t red = 0;
    for (int32_t round = 0; round < 120; ++round) {
        EngineFixture engine;
        // Layout by round % 3, scale by (round / 3) % 2 and row order by (round / 6) % 2 give 12
        // distinct combinations, each repeated 10 times over 120 rounds.
        const auto layout = static_cast<uint8_t>(round % 3);
        const int32_t scale = 1 + (round / 3) % 2;
        const int32_t sw = 8 + static_cast<int32_t>(random() % 120);
        const int32_t sh = 8 + static_cast<int32_t>(random() % 60);
        // The stride adds 0..4 padding bytes per row beyond sw * 3.
        const int32_t stride = sw * 3 + static_cast<int32_t>(random() % 5);
        std::vector<uint8_t> source(
            static_cast<size_t>(layout == kPixelLayoutYUV ? sw * sh * 2 : stride * sh));
        for (uint8_t &v : source)
            v = static_cast<uint8_t>(random() % 3 == 0 ? 150 + random() % 106 : random() % 140);
        engine.settings.pixelLayout = layout;
        engine.settings.rowsBottomUp = static_cast<uint8_t>(round / 6 % 2);
        Pipeline_State *p = engine.settings.pipeline;
        p->sourcePixels = source.data();
        p->sourceWidth = sw;
        p->sourceHeight = sh;
        p->sourceStride = stride;
        p->sourceScale = scale;
        // The grey size is the source divided by the scale, so scale 2 reads at half size.
        p->greyWidth = sw / scale;
        p->greyHeight = sh / scale;
        Plate_Area candidate{};
        candidate.left = static_cast<int32_t>(random() % static_cast<uint32_t>(p->greyWidth));
        candidate.top = static_cast<int32_t>(random() % static_cast<uint32_t>(p->greyHeight));
        const int32_t cw = 1 + static_cast<int32_t>(
                                   random() % static_cast<uint32_t>(p->greyWidth - candidate.left));
        // ch can reach 3 rows past the grey image's bottom, exercising the row skip.
        const int32_t ch =
            1 + static_cast<int32_t>(random() %
                                     static_cast<uint32_t>(p->greyHeight - candidate.top + 3));
        std::vector<int32_t> plain(static_cast<size_t>(cw), -1);
        std::vector<int32_t> fast(static_cast<size_t>(cw), -1);
        float plainThreshold = -1.0f;
        float fastThreshold = -1.0f;
        const bool plainRed = PlainRedColumnProfile(&candidate, cw, ch, &engine.settings,
                                                    plain.data(), &plainThreshold);
        ASSERT_EQ(
            RedColumnProfile(&candidate, cw, ch, &engine.settings, fast.data(), &fastThreshold),
            plainRed)
            << "round " << round;
        // Profile and threshold must match exactly, the float included, so both must compute the
        // threshold in the same order.
        ASSERT_EQ(fast, plain) << "round " << round;
        ASSERT_EQ(fastThreshold, plainThreshold) << "round " << round;
        red += plainRed ? 1 : 0;
    }
    // More than 60 rounds must find red, so the match is not passing on empty profiles alone.
    EXPECT_GT(red, 60);
}

TEST(AppendCharCode, LettersTakeOneByteChineseTwo) {
    char out[2] = {0, 0};
    EXPECT_EQ(AppendCharCode('A', out), 1);
    EXPECT_EQ(out[0], 'A');
    // 京 is BE A9 in GBK; the lead byte sits in the code's low half.
    EXPECT_EQ(AppendCharCode(static_cast<uint16_t>(0xA9BE), out), 2);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xBE);
    EXPECT_EQ(static_cast<uint8_t>(out[1]), 0xA9);
    // A high byte below 0xA1 is no trail byte.
    EXPECT_EQ(AppendCharCode(static_cast<uint16_t>(0x3031), out), 1);
}

// Builds a reading from a code string, one confidence per character, a fit score, a mean
// confidence and a text width.
Plate_Detail Reading(const char *codes, const std::vector<uint8_t> &confidences, float fit,
                     float mean, int32_t width) {
    Plate_Detail d{};
    d.charCount = static_cast<int32_t>(std::strlen(codes));
    for (int32_t i = 0; i < d.charCount; ++i) {
        d.codes[i].code = static_cast<uint8_t>(codes[i]);
        d.codes[i].confidence = confidences[static_cast<size_t>(i)];
    }
    d.fitScore = fit;
    d.meanConfidence = mean;
    d.textWidth = width;
    return d;
}

TEST(BetterPlateResult, SameAndDifferentTexts) {
    const std::vector<uint8_t> conf = {90, 90, 90, 90, 90, 90, 90};
    // Equal texts: mean + fit + 1.2 width; equal totals keep the old reading.
    const Plate_Detail a = Reading("A123456", conf, 80.0f, 70.0f, 100);
    Plate_Detail b = a;
    // Identical readings tie, and a tie keeps the old one.
    EXPECT_FALSE(BetterPlateResult(&b, &a, true));
    b.meanConfidence = 71.0f;
    // A mean of 71 raises the new total by 1 over the old.
    EXPECT_TRUE(BetterPlateResult(&b, &a, true));
    b.meanConfidence = 69.0f;
    b.textWidth = 101; // +1.2 outweighs -1
    EXPECT_TRUE(BetterPlateResult(&b, &a, true));

    // Different texts: only the differing positions' confidences count, with the fit and
    // a fifth of the weighted width.
    Plate_Detail older = Reading("A123456", {90, 90, 90, 90, 90, 90, 40}, 80.0f, 10.0f, 100);
    Plate_Detail newer = Reading("A123457", {10, 10, 10, 10, 10, 10, 60}, 80.0f, 90.0f, 100);
    EXPECT_TRUE(BetterPlateResult(&newer, &older, false)); // 60 + 80 + 24 > 40 + 80 + 24
    newer.codes[6].confidence = 40;
    EXPECT_FALSE(BetterPlateResult(&newer, &older, false)); // a tie keeps the old
    newer.fitScore = 81.0f;
    // A fit of 81 breaks the tie in favour of the new reading.
    EXPECT_TRUE(BetterPlateResult(&newer, &older, false));

    // A zeroed old reading loses to any positive one.
    const Plate_Detail zeroed{};
    // Every score of a zero-initialised reading is zero, so the reading with positive scores wins.
    EXPECT_TRUE(BetterPlateResult(&a, &zeroed, false));
}

TEST(UnionCharBoxes, UnionMovedByTheCandidate) {
    const PlateRECT boxes[] = {{5, 4, 15, 30}, {20, 2, 30, 28}, {35, 6, 44, 31}};
    Plate_Area candidate{};
    candidate.left = 100;
    candidate.top = 50;
    int32_t out[4];
    // Out is left, top, right, bottom: smallest left 5 + 100, smallest top 2 + 50, largest right
    // 44 + 100, largest bottom 31 + 50.
    UnionCharBoxes(boxes, 3, &candidate, out);
    EXPECT_EQ(out[0], 105);
    EXPECT_EQ(out[1], 52);
    EXPECT_EQ(out[2], 144);
    EXPECT_EQ(out[3], 81);
}

// A plate crop whose character pixels (the two-level crop's 1s) have the given colour on a
// black background.
struct Coloured_Plate {
    std::vector<uint8_t> source;
    std::vector<uint8_t> twoLevel;
    Plate_Area candidate{};
    PlateRECT boxes[7];

    // Seven boxes 19 columns apart; in each, columns 8 + 19i..15 + 19i of rows 5..34 are 1 in the
    // two-level crop and take the colour in the source, with all else 10. The candidate covers the
    // whole 140 x 40 from (0, 0).
    Coloured_Plate(EngineFixture &engine, const uint8_t colour[3]) {
        const int32_t w = 140;
        const int32_t h = 40;
        source.assign(w * h * 3, 10);
        twoLevel.assign(w * h, 0);
        for (int32_t i = 0; i < 7; ++i) {
            boxes[i] = {static_cast<int16_t>(5 + 19 * i), 5, static_cast<int16_t>(19 + 19 * i), 35};
            for (int32_t y = 5; y < 35; ++y) {
                for (int32_t x = 8 + 19 * i; x < 16 + 19 * i; ++x) {
                    twoLevel[y * w + x] = 1;
                    std::memcpy(&source[(y * w + x) * 3], colour, 3);
                }
            }
        }
        candidate.right = w;
        candidate.bottom = h;
        Pipeline_State *p = engine.settings.pipeline;
        p->sourcePixels = source.data();
        p->sourceWidth = w;
        p->sourceHeight = h;
        p->sourceStride = w * 3;
        p->sourceScale = 1;
        p->greyWidth = w;
        p->greyHeight = h;
    }
};

TEST(SettleColourClass, BlackPlateWithColouredCharactersIsBlue) {
    struct Case {
        const char *name;
        uint8_t colour[3];
        int32_t inClass;
        int32_t expectedClass;
        int32_t expectedType;
    };
    // A black class with blue, yellow, red or green characters settles to the blue class and type;
    // white characters keep it black; a green class input comes back as the blue class with the
    // type left black; dark characters on a yellow class keep it yellow.
    const Case cases[] = {
        {"blue characters", {30, 60, 220}, kPlateColourBlack, kPlateColourBlue, kPlateTypeBlue},
        {"yellow characters", {220, 200, 30}, kPlateColourBlack, kPlateColourBlue, kPlateTypeBlue},
        {"red characters", {220, 30, 30}, kPlateColourBlack, kPlateColourBlue, kPlateTypeBlue},
        {"green characters", {40, 200, 60}, kPlateColourBlack, kPlateColourBlue, kPlateTypeBlue},
        {"white characters stay black",
         {230, 230, 230},
         kPlateColourBlack,
         kPlateColourBlack,
         kPlateTypeBlack},
        {"green is reported as blue",
         {230, 230, 230},
         kPlateColourGreen,
         kPlateColourBlue,
         kPlateTypeBlack},
        {"yellow stays yellow",
         {20, 20, 20},
         kPlateColourYellow,
         kPlateColourYellow,
         kPlateTypeBlack},
    };
    for (const Case &c : cases) {
        EngineFixture engine;
        Coloured_Plate plate(engine, c.colour);
        int32_t cls = c.inClass;
        int32_t type = kPlateTypeBlack;
        // The class and type are in-out; the type starts black in each case.
        SettleColourClass(plate.twoLevel.data(), &plate.candidate, plate.boxes, 7, &engine.settings,
                          &cls, &type);
        EXPECT_EQ(cls, c.expectedClass) << c.name;
        EXPECT_EQ(type, c.expectedType) << c.name;
    }
}

} // namespace
} // namespace lpr
