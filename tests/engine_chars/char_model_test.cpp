/*
 * Tests the character model file: saving produces a fixed-size, little-endian byte image that
 * begins with an eight-byte tag, and loading it restores identical tables. Damaged files are
 * refused with a specific error code, without touching the target model. LoadCharModelOrBlank
 * returns the error but leaves a model that still classifies. The embedded tables must reproduce
 * the shipped file byte for byte.
 */
#include "engine/char_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/char_classifier.h"
#include "mini_model.h"

namespace {

using kestrune::test::ZeroModel;

// Fills every component with a deterministic pattern across the 16-bit range and sets scattered
// entries elsewhere, so misplaced or swapped tables show up after a round trip.
std::unique_ptr<lpr::Char_Model> PatternedModel() {
    auto model = ZeroModel();
    for (int32_t k = 0; k < lpr::kPcaComponents; ++k) {
        for (int32_t i = 0; i < lpr::kCharFeatureSize; ++i) {
            model->components[k][i] = static_cast<int16_t>((k * 7919 + i * 31) % 65536 - 32768);
        }
    }
    model->means[84][127] = -12345;
    model->axes[3][31][5] = 1024;
    model->axes[0][0][0] = -1024;
    model->weights[7][32] = 165432;
    model->weights[84][0] = -5;
    model->revision = 20261214;
    return model;
}

// Compares every table byte for byte, plus the divisor and revision.
bool SameTables(const lpr::Char_Model &a, const lpr::Char_Model &b) {
    return std::memcmp(a.components, b.components, sizeof a.components) == 0 &&
           std::memcmp(a.means, b.means, sizeof a.means) == 0 &&
           std::memcmp(a.axes, b.axes, sizeof a.axes) == 0 &&
           std::memcmp(a.weights, b.weights, sizeof a.weights) == 0 && a.divisor == b.divisor &&
           a.revision == b.revision;
}

TEST(CharModel, FileSize) {
    EXPECT_EQ(lpr::kCharModelFileSize, 860436u);
}

TEST(CharModel, SaveThenLoadGivesTheSameTables) {
    auto model = PatternedModel();
    const std::vector<uint8_t> bytes = lpr::SaveCharModel(*model);
    ASSERT_EQ(bytes.size(), lpr::kCharModelFileSize);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "KSCHRMDL");
    auto loaded = ZeroModel();
    // The load target starts as ZeroModel, so any table the load skips would fail the comparison.
    ASSERT_EQ(lpr::LoadCharModel(bytes.data(), bytes.size(), loaded.get()), lpr::kCharModelOk);
    EXPECT_TRUE(SameTables(*model, *loaded));
    // Little-endian on every host: the first component value at offset 64.
    const auto first = static_cast<uint16_t>(model->components[0][0]);
    EXPECT_EQ(bytes[64], first & 0xFF);
    EXPECT_EQ(bytes[65], first >> 8);
}

TEST(CharModel, RefusesDamagedFiles) {
    auto model = PatternedModel();
    const std::vector<uint8_t> good = lpr::SaveCharModel(*model);
    struct Case {
        const char *what;
        std::size_t offset; // byte to change, or the new size when resize is set
        uint8_t value;
        bool resize;
        int32_t result;
    };
    // The header fields used here sit at offset 8 for the version, 12 for the class count, 24 for
    // the axis count and 28 for the four-byte divisor. The checksum covers the payload through to
    // the last weight byte.
    const Case cases[] = {
        {"short", good.size() - 1, 0, true, lpr::kCharModelWrongSize},
        {"long", good.size() + 1, 0, true, lpr::kCharModelWrongSize},
        {"magic", 0, 'X', false, lpr::kCharModelWrongMagic},
        {"version", 8, 2, false, lpr::kCharModelWrongVersion},
        {"classes", 12, 84, false, lpr::kCharModelWrongShape},
        {"axes", 24, 16, false, lpr::kCharModelWrongShape},
        {"divisor", 28, 0, false, lpr::kCharModelBadDivisor},
        {"payload", 100000, 0x77, false, lpr::kCharModelBadChecksum},
        {"weights", good.size() - 1, 0x80, false, lpr::kCharModelBadChecksum},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.resize) {
            bytes.resize(c.offset);
        } else {
            bytes[c.offset] = c.value;
        }
        if (std::string(c.what) == "divisor") {
            // All four divisor bytes are zeroed, because changing one byte alone would leave a
            // nonzero divisor.
            std::memset(&bytes[28], 0, 4);
        }
        auto untouched = ZeroModel();
        EXPECT_EQ(lpr::LoadCharModel(bytes.data(), bytes.size(), untouched.get()), c.result)
            << c.what;
        // After a refused load, the target must still equal a fresh ZeroModel.
        EXPECT_TRUE(SameTables(*untouched, *ZeroModel())) << c.what;
    }
    // A null buffer with size 0 is reported as a wrong size.
    EXPECT_EQ(lpr::LoadCharModel(nullptr, 0, model.get()), lpr::kCharModelWrongSize);
}

TEST(CharModel, DamagedTablesFallBackToReadingsWithoutConfidence) {
    std::vector<uint8_t> bytes = lpr::SaveCharModel(*PatternedModel());
    // Flipping one payload bit is enough to fail the checksum.
    bytes[5000] ^= 1;
    auto model = PatternedModel();
    EXPECT_EQ(lpr::LoadCharModelOrBlank(bytes.data(), bytes.size(), model.get()),
              lpr::kCharModelBadChecksum);
    std::vector<uint8_t> features(512, 4);
    std::vector<lpr::Char_Rank> ranking(85);
    std::vector<uint8_t> a(4096);
    std::vector<uint8_t> b(4096);
    lpr::Work_Arena arena{};
    lpr::ArenaInit(&arena, a.data(), 4096, b.data(), 4096);
    // Classification still succeeds on the blanked model. The top two distances give confidence 0,
    // as equal distances do in the confidence test.
    ASSERT_EQ(lpr::ClassifyFeatures(0, 84, features.data(), ranking.data(), &arena, *model), 0);
    EXPECT_GT(ranking[0].distance, 0);
    EXPECT_EQ(lpr::CharConfidence(ranking[0].distance, ranking[1].distance), 0);
}

TEST(CharModel, EmbeddedTablesAreTheShippedFile) {
    ASSERT_TRUE(lpr::EmbeddedCharModelValid());
    const lpr::Char_Model &embedded = lpr::EmbeddedCharModel();
    EXPECT_EQ(embedded.divisor, 177);
    // The build supplies the shipped model's path through this macro.
    std::ifstream file(std::string(KESTRUNE_ENGINE_MODEL_FILE), std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> shipped((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    EXPECT_EQ(lpr::SaveCharModel(embedded), shipped);
    // Every axis is a unit vector scaled to about 1024.
    for (int32_t c = 0; c < lpr::kCharClassCount; ++c) {
        for (int32_t a = 0; a < lpr::kMqdfAxes; ++a) {
            int64_t squared = 0;
            for (int32_t k = 0; k < lpr::kPcaComponents; ++k) {
                squared += int64_t{embedded.axes[c][a][k]} * embedded.axes[c][a][k];
            }
            // Each axis's squared length must lie within 2% of 1024².
            ASSERT_NEAR(static_cast<double>(squared), 1024.0 * 1024.0, 1024.0 * 1024.0 * 0.02)
                << "class " << c << " axis " << a;
        }
    }
}

} // namespace
