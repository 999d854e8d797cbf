// A character crop's whole preparation against char_prepare_golden.py, which computes it from
// the formulas alone: prescale, inversion, stretch, 16 x 32 resampling and features.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/char_features.h"
#include "engine/char_prescale.h"
#include "engine/char_reader.h"
#include "golden_file.h"
#include "test_arena.h"

namespace {

using kestrune::test::HexLines;
using kestrune::test::TestArena;

// Reads records until the stream fails. Each record is a width and height, then h hex lines of
// crop, 32 lines of the expected 16 × 32 image and 8 lines of expected features.
TEST(CharPreparation, MatchesTheIndependentlyComputedGolden) {
    std::ifstream file(kestrune::test::FixturePath("char_prepare_golden.txt"));
    ASSERT_TRUE(file.good());
    int crops = 0;
    int32_t w = 0;
    int32_t h = 0;
    while (file >> w >> h) {
        // Skips the line break after the height, so that HexLines starts on the crop.
        file.ignore(1);
        const std::vector<uint8_t> crop = HexLines(file, h);
        const std::vector<uint8_t> image = HexLines(file, 32);
        const std::vector<uint8_t> features = HexLines(file, 8);
        ASSERT_EQ(crop.size(), static_cast<std::size_t>(w * h));
        ASSERT_EQ(image.size(), 512u);
        ASSERT_EQ(features.size(), 512u);

        TestArena arena;
        std::vector<uint8_t> prescaled(lpr::kPrescaleCapacity);
        int16_t box[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        int32_t w1 = 0;
        int32_t h1 = 0;
        ASSERT_EQ(
            lpr::PrescaleChar(crop.data(), w, h, box, prescaled.data(), &w1, &h1, arena.get()), 0);
        // The buffer has room for 612 bytes, but it is cut to 512 before the comparison, so only
        // the 16 × 32 image is checked.
        std::vector<uint8_t> normalised(612);
        int32_t w2 = 0;
        int32_t h2 = 0;
        lpr::NormaliseCharImage(prescaled.data(), w1, h1, box, normalised.data(), &w2, &h2);
        ASSERT_EQ(w2, 16);
        ASSERT_EQ(h2, 32);
        normalised.resize(512);
        EXPECT_EQ(normalised, image) << w << "x" << h;

        int16_t wholeBox[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        std::vector<uint8_t> out(512);
        // PrepareCharFeatures runs the whole chain in one call and must give the golden features.
        ASSERT_EQ(lpr::PrepareCharFeatures(crop.data(), w, h, wholeBox, out.data(), arena.get()),
                  0);
        EXPECT_EQ(out, features) << w << "x" << h;
        EXPECT_TRUE(arena.empty());
        ++crops;
    }
    // The fixture holds exactly three crops.
    EXPECT_EQ(crops, 3); // upscaled, copied and box-averaged
}

} // namespace
