#include <gtest/gtest.h>

#include <iterator>
#include <random>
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

// The nearest known plate colour found for all of them at once is the one the plain scan
// finds: on the chroma ratios of random colour pairs, on ratios near the known ones, where
// two of them are often equally near (the first counts), and on ratios as large as dark
// saturated colours give and larger (beyond the ones the fast form takes), and close to
// grey, either side of where grey is nearest by its distance alone.
TEST(PlateColour, NearestPrototypeIsThatOfThePlainScan) {
    std::mt19937 random(23);
    for (int32_t trial = 0; trial < 300000; ++trial) {
        int32_t ratios[4];
        if (trial % 6 == 5) {
            // Either side of where the fast form hands over to the plain scan, and around
            // the ratios nearer to grey than half its distance to the next prototype.
            const int32_t edges[] = {2240, 2699, 2700, 2701, 2826, 2827, 20000};
            for (int32_t &r : ratios)
                r = static_cast<int32_t>(random() % 13) - 6;
            const int32_t far = edges[random() % std::size(edges)];
            ratios[random() % 4] = random() % 2 == 0 ? far : -far;
            if (random() % 2 == 0)
                ratios[random() % 4] = static_cast<int32_t>(random() % 13) - 6;
        } else if (trial % 3 == 2) {
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t reach = k % 2 == 0 ? 3000 : 1500;
                ratios[k] = static_cast<int32_t>(random() % (2 * reach + 1)) - reach;
            }
        } else if (trial % 3 == 0) {
            int32_t y;
            for (int32_t k = 0; k < 2; ++k) {
                ChromaRatios(
                    static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                    static_cast<int32_t>(random() % 256), &y, &ratios[2 * k], &ratios[2 * k + 1]);
            }
        } else {
            for (int32_t &r : ratios)
                r = static_cast<int32_t>(random() % 261) - 130;
        }
        ASSERT_EQ(NearestPrototypeClass(ratios[0], ratios[1], ratios[2], ratios[3]),
                  NearestPrototypeClassPlain(ratios[0], ratios[1], ratios[2], ratios[3]))
            << "trial " << trial << " ratios " << ratios[0] << " " << ratios[1] << " " << ratios[2]
            << " " << ratios[3];
    }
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

TEST(Isodata, StopsWhenTheThresholdMovesByLessThanTwo) {
    // Grey levels with their counts, in one row. The first moves 174 -> 161 -> 161 only after
    // a step of 1 ends it; the second ends on a step of 2 only after moving on to 50.
    struct Case {
        std::vector<std::pair<uint8_t, int32_t>> levels;
        int32_t expected;
    };
    const Case cases[] = {
        {{{61, 5}, {154, 3}, {157, 8}, {161, 5}, {210, 7}, {227, 3}}, 161},
        {{{17, 3}, {26, 4}, {45, 1}, {65, 4}, {120, 1}}, 50},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> grey;
        for (const auto &[level, count] : c.levels)
            grey.insert(grey.end(), static_cast<size_t>(count), level);
        const auto width = static_cast<int32_t>(grey.size());
        int32_t t, low, high;
        IsodataThreshold(grey.data(), width, VX_RECT{0, 0, width, 1}, &t, &low, &high);
        EXPECT_EQ(t, c.expected);
    }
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

TEST(CentralCheck, MeasuresTheRectangleShrunkByAQuarter) {
    // Candidate 0 .. 80 x 0 .. 40; its central quarter 20 .. 60 x 10 .. 30 is dark but for the
    // middle 26 .. 54 x 13 .. 27 (392 bright pixels against 408 dark), and everything around
    // it is bright: only the quarter rectangle itself has a dark majority.
    test::Drawn_Image image(100, 50, 240, 240, 240);
    image.Fill(20, 10, 60, 30, 20, 20, 20);
    image.Fill(26, 13, 54, 27, 240, 240, 240);
    probe::Front_End engine(70, 200);
    engine.MakeGrey(image.data(), 100, 50, 1);
    Plate_Area candidate{};
    candidate.right = 80;
    candidate.bottom = 40;
    candidate.colourClass = kPlateColourWhite;
    EXPECT_EQ(CandidatePolarityCentral(&candidate, &engine.settings()), kPlateColourBlack);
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
