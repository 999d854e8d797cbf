/*
 * Tests the character reader from grey crop to code. Glyph draws a dark '1' or '7' on a light
 * ground, GlyphModel builds classifier tables whose means for those two classes are the
 * projections of the glyphs, and Region places both glyphs side by side in one image.
 * RecognizeCharString is run over boxes in that image with a pattern string; the tests check the
 * codes, the ranked candidates and their distances, clamping of boxes past the edge, and that both
 * arena stacks are back at their start. CutCharCrop is checked on its own against a numbered
 * image.
 */
#include "engine/char_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/char_classes.h"
#include "mini_model.h"
#include "test_arena.h"

namespace {

using kestrune::test::TestArena;
using kestrune::test::ZeroModel;

// Class indices into the model's means; GlyphModel overwrites only these two rows with the glyph
// projections.
constexpr int32_t kOneClass = 76;   // '1'
constexpr int32_t kSevenClass = 82; // '7'

// A 20 x 40 grey crop of one dark glyph on a light ground, as the plate region holds it.
std::vector<uint8_t> Glyph(bool seven) {
    // A stroke of 30 on a ground of 190 gives a dark-on-light crop; rows 0..3 and 36..39 stay
    // blank margin.
    std::vector<uint8_t> crop(20 * 40, 190);
    for (int32_t y = 4; y < 36; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            // For '7' the stem slants: at y = 4 it covers columns 14..16, and every four rows it
            // moves one column left, so at y = 35, (35 - 4) / 4 = 7 and it covers 7..9. For '1'
            // the stem is the fixed columns 9..11.
            const bool stem =
                seven ? (x >= 14 - (y - 4) / 4 && x <= 16 - (y - 4) / 4) : (x >= 9 && x <= 11);
            // The bar of the '7' spans rows 4..7 and columns 3..16, overlapping the top of the
            // stem.
            const bool bar = seven && y < 8 && x >= 3 && x <= 16;
            if (stem || bar) {
                crop[static_cast<std::size_t>(y * 20 + x)] = 30;
            }
        }
    }
    return crop;
}

// Runs the same two calls on a glyph that the model later sees, so a crop equal to a glyph
// projects exactly onto its own class mean, which the expected distance of 97 depends on.
std::vector<int32_t> ProjectionOf(const std::vector<uint8_t> &crop, int32_t w, int32_t h,
                                  const lpr::Char_Model &model) {
    TestArena arena;
    // Component k reads features 4k..4k + 3, so 128 components reach feature 4 * 127 + 3 = 511,
    // the last of the 512 bytes.
    std::vector<uint8_t> features(512);
    int16_t box[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    EXPECT_EQ(lpr::PrepareCharFeatures(crop.data(), w, h, box, features.data(), arena.get()), 0);
    EXPECT_TRUE(arena.empty());
    std::vector<int32_t> projection(128);
    lpr::PcaProject(features.data(), projection.data(), model);
    return projection;
}

// Component k sums features 4k .. 4k + 3; the means of '1' and '7' are those of the two
// glyphs, every other class sits far away.
std::unique_ptr<lpr::Char_Model> GlyphModel() {
    // ZeroModel leaves every table zero with divisor 177; the loops below fill only what these
    // tests need.
    auto model = ZeroModel();
    for (int32_t k = 0; k < 128; ++k) {
        for (int32_t i = 0; i < 4; ++i) {
            // Each component weights four consecutive features by 200 and nothing else.
            model->components[k][4 * k + i] = 200;
        }
    }
    for (int32_t c = 0; c < lpr::kCharClassCount; ++c) {
        for (int32_t k = 0; k < 128; ++k) {
            // Every class mean starts at 20000 on every component, far from either glyph
            // projection, so only the two rows overwritten below can come out nearest.
            model->means[c][k] = 20000;
        }
        // Only entry 32 of each class's weights is set, to the same value for all classes; the
        // distance of 97 expected for a glyph at its own mean derives from it.
        model->weights[c][32] = 100000;
    }
    const std::vector<int32_t> one = ProjectionOf(Glyph(false), 20, 40, *model);
    const std::vector<int32_t> seven = ProjectionOf(Glyph(true), 20, 40, *model);
    for (int32_t k = 0; k < 128; ++k) {
        // The projections are narrowed to int16_t to fit the means table; the exact-match
        // expectations need them to survive the cast unchanged.
        model->means[kOneClass][k] = static_cast<int16_t>(one[static_cast<std::size_t>(k)]);
        model->means[kSevenClass][k] = static_cast<int16_t>(seven[static_cast<std::size_t>(k)]);
    }
    return model;
}

// A 50 x 44 region holding the two glyphs side by side.
struct Region {
    // The region starts at the glyphs' ground value 190, so the border and the gap between glyphs
    // blend with each crop's background.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(50 * 44, 190);
    Region() {
        const std::vector<uint8_t> one = Glyph(false);
        const std::vector<uint8_t> seven = Glyph(true);
        for (int32_t y = 0; y < 40; ++y) {
            // The '1' lands at columns 2..21 and the '7' at 26..45, both on rows 2..41, matching
            // the boxes {2, 2, 20, 40} and {26, 2, 20, 40} used below.
            std::memcpy(&pixels[static_cast<std::size_t>((y + 2) * 50 + 2)], &one[y * 20], 20);
            std::memcpy(&pixels[static_cast<std::size_t>((y + 2) * 50 + 26)], &seven[y * 20], 20);
        }
    }
};

TEST(RecognizeCharString, ReadsTheKnownClassesThroughTheWholePath) {
    auto model = GlyphModel();
    Region region;
    // Boxes are left, top, width, height; the third repeats the '7' so it is read under the
    // pattern's '&' instead of '%'.
    const uint16_t boxes[3][4] = {{2, 2, 20, 40}, {26, 2, 20, 40}, {26, 2, 20, 40}};
    lpr::Char_Code codes[3]{};
    lpr::Char_Candidates candidates[3]{};
    TestArena arena;
    ASSERT_EQ(lpr::RecognizeCharString(region.pixels.data(), 50, 44, boxes, "%%&", codes,
                                       candidates, 3, arena.get(), *model),
              0);
    EXPECT_TRUE(arena.empty());
    EXPECT_EQ(codes[0].code, '1');
    EXPECT_EQ(codes[1].code, '7');
    EXPECT_EQ(codes[2].code, '7');
    // Candidates are ranked by distance: each glyph's own class first and the other glyph's class
    // second, since every other mean sits at 20000.
    EXPECT_EQ(candidates[0].codes[0], '1');
    EXPECT_EQ(candidates[0].codes[1], '7');
    EXPECT_EQ(candidates[1].codes[0], '7');
    EXPECT_EQ(candidates[1].codes[1], '1');
    // Its own mean: d1 = 0, distance = 100000 >> 10; the other glyph is further.
    EXPECT_EQ(candidates[0].distances[0], 97.0f);
    EXPECT_GT(candidates[0].distances[1], 97.0f);
    // The confidence comes from the best and the second distance, here 97 and the '1' crop's
    // distance to the '7' mean.
    EXPECT_EQ(codes[0].confidence,
              lpr::CharConfidence(97, static_cast<int32_t>(candidates[0].distances[1])));
    EXPECT_GT(codes[0].confidence, 56);
    // Digits only: every candidate is a digit.
    for (uint16_t code : candidates[0].codes) {
        EXPECT_TRUE(code >= '0' && code <= '9') << code;
    }
}

// No model is passed and both pattern bytes are fixed ones: each is copied to its code with
// confidence 100 and no classification runs.
TEST(RecognizeCharString, FixedPatternBytesStandForThemselves) {
    Region region;
    const uint16_t boxes[2][4] = {{2, 2, 20, 40}, {26, 2, 20, 40}};
    lpr::Char_Code codes[2]{};
    lpr::Char_Candidates candidates[2];
    // Filling the candidates with 0x5A lets the memcmp below show the call wrote nothing to them.
    std::memset(candidates, 0x5A, sizeof candidates);
    TestArena arena;
    lpr::RecognizeCharString(region.pixels.data(), 50, 44, boxes, "WJ", codes, candidates, 2,
                             arena.get());
    EXPECT_EQ(codes[0].code, 'W');
    EXPECT_EQ(codes[0].confidence, 100);
    EXPECT_EQ(codes[1].code, 'J');
    EXPECT_EQ(codes[1].confidence, 100);
    lpr::Char_Candidates untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(std::memcmp(&candidates[0], &untouched, sizeof untouched), 0);
    EXPECT_TRUE(arena.empty());
}

TEST(RecognizeCharString, BoxesPastTheEdgeAreClamped) {
    auto model = GlyphModel();
    Region region;
    // Past the right and bottom edges, empty, and entirely outside: all read something
    // without touching memory outside the image.
    const uint16_t boxes[4][4] = {
        {26, 2, 60, 80}, {10, 10, 0, 0}, {49, 43, 5, 5}, {400, 400, 20, 40}};
    lpr::Char_Code codes[4]{};
    lpr::Char_Candidates candidates[4]{};
    TestArena arena;
    EXPECT_EQ(lpr::RecognizeCharString(region.pixels.data(), 50, 44, boxes, "%%%%", codes,
                                       candidates, 4, arena.get(), *model),
              0);
    // Clamped to the image, the first box still covers the '7' at columns 26..45.
    EXPECT_EQ(codes[0].code, '7');
    for (const lpr::Char_Code &code : codes) {
        EXPECT_TRUE(code.code >= '0' && code.code <= '9');
    }
    EXPECT_TRUE(arena.empty());
}

TEST(CutCharCrop, ClampsToTheImage) {
    std::vector<uint8_t> image(10 * 6);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i);
    }
    struct Case {
        uint16_t box[4];
        int32_t w, h;
        uint8_t first;
    };
    // First bytes: row 1, column 2 gives 12; the second box clamps to columns 8..9 and rows 4..5,
    // first 4 * 10 + 8 = 48; the empty box becomes 1 x 1 at 33; the box past the right edge keeps
    // column 9 over rows 2..5, first 2 * 10 + 9 = 29.
    const Case cases[] = {
        {{2, 1, 3, 2}, 3, 2, 12},
        {{8, 4, 5, 5}, 2, 2, 48}, // columns 8..9, rows 4..5
        {{3, 3, 0, 0}, 1, 1, 33},
        {{20, 2, 4, 4}, 1, 4, 29}, // outside on the right: the last column
    };
    for (const Case &c : cases) {
        // CharCropBytes sizes the output from the clamped box, and the size check below requires
        // exactly w * h bytes.
        std::vector<uint8_t> out(static_cast<std::size_t>(lpr::CharCropBytes(c.box, 10, 6)));
        int32_t w = 0;
        int32_t h = 0;
        lpr::CutCharCrop(image.data(), 10, 6, c.box, out.data(), &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(static_cast<std::size_t>(w * h), out.size());
        EXPECT_EQ(out[0], c.first);
    }
}

} // namespace
