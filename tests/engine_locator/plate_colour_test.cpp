#include <gtest/gtest.h>

#include <vector>

#include "engine/plate_colour.h"
#include "tests/engine_locator/drawn_image.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

TEST(PlateColour, ClassesFromTwoColours) {
    const struct {
        uint8_t c1[3], c2[3];
        int32_t colourClass;
    } cases[] = {
        {{255, 255, 255}, {0, 0, 255}, kPlateColourBlue},
        {{0, 0, 255}, {255, 255, 255}, kPlateColourBlue}, // the brighter is always first
        {{240, 240, 240}, {20, 60, 200}, kPlateColourBlue},
        {{30, 30, 30}, {230, 180, 20}, kPlateColourYellow},
        {{20, 20, 20}, {240, 240, 240}, kPlateColourBlack},
        {{0, 0, 0}, {0, 0, 0}, kPlateColourBlack}, // Y = 0: both ratios 0, row 19
        {{240, 240, 240}, {0, 100, 60}, kPlateColourGreen},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyPlateColour(c.c1[0], c.c1[1], c.c1[2], c.c2[0], c.c2[1], c.c2[2]),
                  c.colourClass);
}

TEST(PlateColour, ChromaRatiosTruncateTowardZero) {
    int32_t y, u, v;
    ChromaRatios(0, 0, 255, &y, &u, &v);
    EXPECT_EQ(y, 24);
    EXPECT_EQ(u, 1190);
    EXPECT_EQ(v, -191); // -4590 / 24 = -191.25
    ChromaRatios(0, 0, 0, &y, &u, &v);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
}

TEST(Isodata, TwoLevelsInEqualNumbers) {
    std::vector<uint8_t> grey(20 * 10);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = (i % 20) < 10 ? 50 : 200;
    int32_t t, low, high;
    IsodataThreshold(grey.data(), 20, VX_RECT{0, 0, 20, 10}, &t, &low, &high);
    EXPECT_EQ(t, 125);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 100);
    // One grey value, or no pixel: all 0.
    IsodataThreshold(grey.data(), 20, VX_RECT{0, 0, 10, 10}, &t, &low, &high);
    EXPECT_EQ(t + low + high, 0);
    IsodataThreshold(grey.data(), 20, VX_RECT{5, 5, 5, 9}, &t, &low, &high);
    EXPECT_EQ(t + low + high, 0);
    // Uneven: 30 of 50 and 10 of 200 settle lower.
    IsodataThreshold(grey.data(), 20, VX_RECT{7, 0, 11, 10}, &t, &low, &high);
    EXPECT_EQ(t, 125);
    EXPECT_EQ(low, 30);
    EXPECT_EQ(high, 10);
}

// A candidate of black characters on a white plate: colour alone says black, the
// brightness majority makes it white.
class CandidateClass : public ::testing::Test {
protected:
    void Draw(uint8_t plate, uint8_t chars) {
        m_image = std::make_unique<test::Drawn_Image>(120, 60, plate, plate, plate);
        for (int32_t x = 24; x < 96; x += 12)
            m_image->Fill(x, 15, x + 4, 45, chars, chars, chars);
        m_engine.MakeGrey(m_image->data(), 120, 60, 1);
        m_engine.BuildEdges(probe::WholeImage(120, 60));
        m_engine.pipeline().pass = chars < plate ? 1 : 0;
        m_candidate = Plate_Area{};
        m_candidate.left = 20;
        m_candidate.top = 12;
        m_candidate.right = 100;
        m_candidate.bottom = 48;
        m_candidate.polarity = 0x80; // the characters are the set bits of their pass
        m_candidate.colour1[0] = m_candidate.colour1[1] = m_candidate.colour1[2] = chars;
    }

    probe::Front_End m_engine{70, 200};
    std::unique_ptr<test::Drawn_Image> m_image;
    Plate_Area m_candidate{};
};

TEST_F(CandidateClass, BlackOnWhiteBecomesWhite) {
    Draw(240, 20);
    EXPECT_EQ(CandidatePlateColour(&m_candidate, &m_engine.settings()), kPlateColourBlack);
    EXPECT_EQ(m_candidate.colour2[0], 240); // measured from the clear pixels
    EXPECT_EQ(CandidatePolarityCentral(&m_candidate, &m_engine.settings()), kPlateColourWhite);
    EXPECT_EQ(ResolvePlateColour(&m_candidate, &m_engine.settings()), kPlateColourWhite);
    EXPECT_TRUE(CandidatePolarityWide(VX_RECT{20, 12, 100, 48}, m_engine.grey(), 120));
}

TEST_F(CandidateClass, WhiteOnBlackBecomesBlack) {
    Draw(20, 240);
    m_candidate.colourClass = kPlateColourWhite;
    EXPECT_EQ(CandidatePolarityCentral(&m_candidate, &m_engine.settings()), kPlateColourBlack);
    EXPECT_EQ(ResolvePlateColour(&m_candidate, &m_engine.settings()), kPlateColourBlack);
    EXPECT_FALSE(CandidatePolarityWide(VX_RECT{20, 12, 100, 48}, m_engine.grey(), 120));
}

TEST_F(CandidateClass, CentralCheckByClassAndLooseOption) {
    Draw(240, 20); // a light plate
    const struct {
        uint8_t loose;
        int32_t before, after;
    } cases[] = {
        {0, kPlateColourUndetermined, kPlateColourUndetermined},
        {0, kPlateColourBlue, kPlateColourBlue},
        {0, kPlateColourYellow, kPlateColourYellow},
        {0, kPlateColourGreen, kPlateColourGreen},
        {1, kPlateColourYellow, kPlateColourUndetermined},
        {1, kPlateColourBlue, kPlateColourUndetermined},
        {1, kPlateColourGreen, kPlateColourUndetermined},
        {1, kPlateColourBlack, kPlateColourWhite},
    };
    for (const auto &c : cases) {
        m_engine.settings().looseColourOption = c.loose;
        m_candidate.colourClass = c.before;
        EXPECT_EQ(CandidatePolarityCentral(&m_candidate, &m_engine.settings()), c.after)
            << int(c.loose) << " " << c.before;
    }
    m_engine.settings().looseColourOption = 0;
}

TEST_F(CandidateClass, AbsorbedBackgroundIsNotMeasuredAgain) {
    Draw(240, 20);
    m_candidate.oppositeCount = 5;
    m_candidate.colour1[0] = m_candidate.colour1[1] = m_candidate.colour1[2] = 255;
    m_candidate.colour2[0] = 0;
    m_candidate.colour2[1] = 0;
    m_candidate.colour2[2] = 255;
    EXPECT_EQ(ResolvePlateColour(&m_candidate, &m_engine.settings()), kPlateColourBlue);
    EXPECT_EQ(m_candidate.colour2[2], 255);
}

} // namespace
} // namespace lpr
