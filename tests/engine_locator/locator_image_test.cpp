#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/plate_locator.h"
#include "tests/engine_locator/drawn_image.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

// A grey street with a blue plate of seven white characters at (100, 80), 140 x 44.
test::Drawn_Image BluePlateScene(int32_t width = 400, int32_t height = 200, int32_t scale = 1) {
    test::Drawn_Image image(width, height, 128, 128, 128);
    test::DrawBarPlate(image, 100, 80, 20, 60, 200, 240, 240, 240, scale);
    return image;
}

// The candidate that holds the seven characters: as its own components, or, when the
// clear pieces of the plate between and beside them came first from the left, as the
// opposite components it absorbed.
const Plate_Area *CharacterCandidate(const std::vector<Plate_Area> &found) {
    for (const Plate_Area &c : found)
        if (c.componentCount == 7 || c.oppositeCount == 7)
            return &c;
    return nullptr;
}

class LocatorImage : public ::testing::Test {
protected:
    std::vector<Plate_Area> Locate(const test::Drawn_Image &image, int32_t scale, uint8_t pass,
                                   int32_t minW = 70, int32_t maxW = 200) {
        m_engine.MakeGrey(image.data(), image.width, image.height, scale);
        const VX_RECT whole = probe::WholeImage(m_engine.greyWidth(), m_engine.greyHeight());
        m_engine.BuildEdges(whole);
        const int32_t freeA = ArenaFreeA(&m_engine.settings().arena);
        const int32_t freeB = ArenaFreeB(&m_engine.settings().arena);
        auto found = m_engine.Locate(pass, minW, maxW, whole);
        EXPECT_EQ(ArenaFreeA(&m_engine.settings().arena), freeA);
        EXPECT_EQ(ArenaFreeB(&m_engine.settings().arena), freeB);
        EXPECT_EQ(m_engine.plateFound(), found.empty() ? 0 : 1);
        return found;
    }

    probe::Front_End m_engine{70, 400};
};

TEST_F(LocatorImage, SevenCharactersOnABluePlate) {
    const auto found = Locate(BluePlateScene(), 1, 0);
    const Plate_Area *characters = CharacterCandidate(found);
    ASSERT_NE(characters, nullptr);
    const Plate_Area &plate = *characters;
    EXPECT_EQ(plate.colourClass, kPlateColourBlue);
    EXPECT_EQ(plate.twoRow, 0);
    // The left edge lands near the blue area (columns 100 .. 239); the right edge was
    // first moved half the height (14) to the right and the refinement only widens.
    EXPECT_LE(std::abs(plate.left - 100), 8) << plate.left;
    EXPECT_GE(plate.right, 239);
    EXPECT_LE(plate.right, 240 + 14 + 2) << plate.right;
    // The candidate spans the characters' rows.
    EXPECT_LE(plate.top, 88);
    EXPECT_GE(plate.bottom, 116);
    for (size_t k = 1; k < found.size(); ++k)
        EXPECT_LE(found[k - 1].score, found[k].score);
}

TEST_F(LocatorImage, FlatImageGivesNothing) {
    const test::Drawn_Image flat(300, 200, 90, 120, 150);
    EXPECT_TRUE(Locate(flat, 1, 0).empty());
    EXPECT_TRUE(Locate(flat, 1, 1).empty());
}

TEST_F(LocatorImage, AllTwoRowOptionMakesEveryCandidateTwoRowYellow) {
    m_engine.settings().allTwoRowOption = 1;
    const auto found = Locate(BluePlateScene(), 1, 0);
    m_engine.settings().allTwoRowOption = 0;
    ASSERT_FALSE(found.empty());
    for (const Plate_Area &c : found) {
        EXPECT_EQ(c.twoRow, 1);
        EXPECT_EQ(c.colourClass, kPlateColourYellow);
    }
    // The characters' row (88 .. 116) raised by three quarters of its height.
    EXPECT_LT(found[0].top, 88 - 15);
}

TEST_F(LocatorImage, HalfSizeOfAnOddWidthReadsTheRightColours) {
    // The same scene at twice the size, once 800 and once 801 columns wide.
    for (const int32_t width : {800, 801}) {
        const auto found = Locate(BluePlateScene(width, 400, 2), 2, 0, 80, 200);
        const Plate_Area *characters = CharacterCandidate(found);
        ASSERT_NE(characters, nullptr) << width;
        EXPECT_EQ(characters->colourClass, kPlateColourBlue) << width;
        EXPECT_LE(std::abs(characters->left - 100), 8) << width;
    }
}

TEST_F(LocatorImage, DarkCharactersOnAYellowPlateInTheDarkPass) {
    test::Drawn_Image image(400, 200, 128, 128, 128);
    test::DrawBarPlate(image, 100, 80, 230, 180, 20, 30, 30, 30);
    const auto found = Locate(image, 1, 1);
    const Plate_Area *characters = CharacterCandidate(found);
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(characters->colourClass, kPlateColourYellow);
}

} // namespace
} // namespace lpr

namespace lpr {
namespace {

// Noise and blocks of every size, layout and scale, with regions inside the image: the
// front end must stay inside its images and capacities (run under the sanitizers).
TEST(LocatorRandomImages, StayInBoundsAndCapacity) {
    uint32_t seed = 99;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % n);
    };
    for (int32_t trial = 0; trial < 24; ++trial) {
        const uint8_t layout = static_cast<uint8_t>(trial % 3);
        const int32_t scale = 1 + trial % 2;
        const int32_t w = 51 + next(300);
        const int32_t h = 31 + next(200);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
        for (uint8_t &p : pixels)
            p = static_cast<uint8_t>(next(256));
        for (int32_t k = 0; k < 20; ++k) {
            // Flat blocks with character-like bars give the merges something to do.
            const int32_t bx = next(w), by = next(h), bw = 5 + next(60), bh = 5 + next(40);
            const uint8_t v = static_cast<uint8_t>(next(256));
            for (int32_t y = by; y < std::min(h, by + bh); ++y)
                for (int32_t x = bx; x < std::min(w, bx + bw); ++x)
                    pixels[(static_cast<size_t>(y) * w + x) * 3 + (x % 3)] = v;
        }
        probe::Front_End engine(10 + next(100), 120 + next(300), layout);
        engine.MakeGrey(pixels.data(), w, h, scale);
        const int32_t gw = engine.greyWidth(), gh = engine.greyHeight();
        const int32_t left = next(gw / 2), top = next(gh / 2);
        const VX_RECT region{left, top, left + 1 + next(gw - left), top + 1 + next(gh - top)};
        engine.BuildEdges(region);
        for (uint8_t pass = 0; pass < 2; ++pass) {
            const int32_t capacity = 1 + next(20);
            const auto found = engine.Locate(pass, engine.settings().minPlateWidth,
                                             engine.settings().maxPlateWidth, region, capacity);
            EXPECT_LE(static_cast<int32_t>(found.size()), capacity);
            for (const Plate_Area &c : found) {
                EXPECT_GE(c.left, 0);
                EXPECT_GE(c.top, 0);
                EXPECT_LE(c.right, gw);
                EXPECT_LE(c.bottom, gh);
                EXPECT_LE(c.left, c.right);
            }
        }
    }
}

} // namespace
} // namespace lpr
