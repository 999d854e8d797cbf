// Plate crops drawn in the test, from grey pixels through binarisation, segmentation and
// layout fitting; and a stream of random crops that must never take the stage out of its
// buffers (run under the sanitizers in CI).
#include "engine/char_segmentation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/binarize.h"
#include "engine/char_box_relations.h"
#include "engine/layout_fitting.h"
#include "text_stage_fixture.h"

namespace kestrune::test {
namespace {

using lpr::PlateRECT;

// Uniform integers lo..hi from a seeded generator.
class Random {
public:
    explicit Random(uint32_t seed) : m_rng(seed) {}
    int32_t operator()(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(m_rng);
    }

private:
    std::mt19937 m_rng;
};

class TextStageCropTest : public TextStageTest {
protected:
    // Binarises the drawn crop with the attempt and reads it.
    std::vector<PlateRECT> read(int32_t attempt, bool twoRow) {
        EXPECT_EQ(lpr::BinarizePlate(attempt, &settings()), 0);
        PlateRECT boxes[lpr::kMaxCharBoxes];
        int32_t count = lpr::kMaxCharBoxes;
        EXPECT_EQ(lpr::ExtractPlateChars(boxes, &count, 0, &settings(), twoRow, nullptr, 0), 0);
        EXPECT_TRUE(arenaBack());
        return {boxes, boxes + count};
    }
    static PlateRECT grown(PlateRECT b) {
        return {static_cast<int16_t>(b.left - 1), static_cast<int16_t>(b.top - 1),
                static_cast<int16_t>(b.right + 1), static_cast<int16_t>(b.bottom + 1)};
    }
};

TEST_F(TextStageCropTest, BlueOneRowPlateFitsLayout0Exactly) {
    // Seven characters where layout 0's slots fall with slot 1 centred on 40 and slot 5 on
    // 165: 23 pixels wide (odd, centred on the slot), 47 high.
    setCrop(215, 68, lpr::kPlateColourBlue, 40);
    std::vector<PlateRECT> drawn;
    for (const int16_t centre : {12, 40, 80, 108, 137, 165, 194}) {
        drawn.push_back(
            {static_cast<int16_t>(centre - 11), 10, static_cast<int16_t>(centre + 11), 56});
        paintGrey(drawn.back(), 200);
    }
    const std::vector<PlateRECT> boxes = read(1, false); // blue, attempt 1: Otsu
    EXPECT_EQ(detail().layout, 0);
    EXPECT_EQ(detail().rows, 1);
    EXPECT_EQ(detail().fitScore, 100.0f);
    ASSERT_EQ(boxes.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        PlateRECT expected = grown(drawn[i]);
        expected.left = std::max<int16_t>(expected.left, 0);
        EXPECT_EQ(boxes[i], expected) << i;
    }
    EXPECT_EQ(detail().textWidth, boxes[6].right - boxes[0].left);
    EXPECT_EQ(pipeline().tooNarrow, 0);
}

TEST_F(TextStageCropTest, YellowTwoRowPlateFitsLayout5Exactly) {
    // Lower row of five on layout 5's slots (slot 1 centred on 50, slot 3 on 114: 25 pixels
    // wide), upper row marks where the layout puts its two characters.
    setCrop(170, 80, lpr::kPlateColourYellow, 200, true);
    std::vector<PlateRECT> lower;
    for (const int16_t left : {7, 38, 70, 102, 134}) {
        lower.push_back({left, 40, static_cast<int16_t>(left + 24), 71});
        paintGrey(lower.back(), 30);
    }
    paintGrey({50, 19, 56, 35}, 30);
    paintGrey({108, 19, 114, 35}, 30);
    const std::vector<PlateRECT> boxes = read(1, true); // yellow, attempt 1: inverted, Otsu
    EXPECT_EQ(detail().layout, 5);
    EXPECT_EQ(detail().rows, 2);
    EXPECT_EQ(detail().fitScore, 100.0f);
    ASSERT_EQ(boxes.size(), 7u);
    // Upper row from the lower one: 39 + 30 wide over lower box 1, ending at lower box 3's
    // right; tops and bottoms from the means of the lower tops and bottoms.
    EXPECT_EQ(boxes[0], grown({39, 19, 69, 35}));
    EXPECT_EQ(boxes[1], grown({96, 19, 126, 35}));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(boxes[i + 2], grown(lower[i])) << i;
    EXPECT_EQ(detail().textWidth, boxes[6].right - boxes[2].left);
}

TEST_F(TextStageCropTest, TooNarrowLineIsFlagged) {
    setCrop(215, 68, lpr::kPlateColourBlue, 40);
    for (const int16_t centre : {12, 40, 80, 108, 137, 165, 194})
        paintGrey({static_cast<int16_t>(centre - 11), 10, static_cast<int16_t>(centre + 11), 56},
                  200);
    settings().minPlateWidth = 300;
    EXPECT_TRUE(read(1, false).empty());
    EXPECT_EQ(pipeline().tooNarrow, 1);
    EXPECT_EQ(pipeline().textAccepted, 0);
}

TEST_F(TextStageCropTest, RandomCropsStayInsideTheirBuffers) {
    Random pick(20261214);
    for (int32_t round = 0; round < 300; ++round) {
        const int32_t w = pick(1, 400);
        const int32_t h = pick(1, 100);
        const bool twoRow = pick(0, 1) == 1;
        setCrop(w, h, pick(0, 6), 0, twoRow);
        const int32_t density = pick(5, 60);
        for (uint8_t &g : m_grey)
            g = static_cast<uint8_t>(pick(0, 255));
        for (std::size_t i = 0; i < m_twoLevel.size(); ++i)
            m_twoLevel[i] = pick(0, 99) < density ? 1 : 0;
        settings().rowStep = static_cast<uint8_t>(pick(1, 2));
        settings().layout6Enable = static_cast<uint8_t>(pick(0, 1));
        settings().looseColourOption = static_cast<uint8_t>(pick(0, 1));
        settings().minPlateWidth = pick(1, 100);
        int32_t hints[3][2];
        const int32_t hintCount = pick(0, 3);
        for (auto &span : hints) {
            span[0] = pick(0, w);
            span[1] = span[0] + pick(9, 24);
        }
        PlateRECT boxes[lpr::kMaxCharBoxes];
        int32_t count = lpr::kMaxCharBoxes;
        lpr::ExtractPlateChars(boxes, &count, 0, &settings(), twoRow, hints, hintCount);
        ASSERT_GE(count, 0);
        ASSERT_LE(count, lpr::kMaxCharBoxes);
        ASSERT_TRUE(arenaBack()) << w << " x " << h;
    }
}

TEST_F(TextStageCropTest, RandomBoxesThroughTheLayoutFit) {
    Random pick(7);
    for (int32_t round = 0; round < 2000; ++round) {
        const int32_t w = pick(1, 400);
        const int32_t h = pick(1, 100);
        setCrop(w, h, pick(0, 5));
        settings().layout6Enable = static_cast<uint8_t>(pick(0, 1));
        const int32_t n = pick(1, 30);
        std::vector<PlateRECT> boxes(static_cast<std::size_t>(n + 5));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t left = pick(-2, w);
            const int32_t top = pick(-2, h);
            boxes[static_cast<std::size_t>(i)] = {static_cast<int16_t>(left),
                                                  static_cast<int16_t>(top),
                                                  static_cast<int16_t>(left + pick(-3, 60)),
                                                  static_cast<int16_t>(top + pick(-3, 90))};
        }
        lpr::SortByLeft(boxes.data(), n);
        std::vector<PlateRECT> blobs(boxes.begin(), boxes.begin() + n);
        blobs.resize(static_cast<std::size_t>(n + 1));
        const int32_t hints[2][2] = {{pick(0, w), pick(0, w)}, {pick(0, w), pick(0, w)}};
        PlateRECT out[lpr::kMaxFitBoxes];
        int32_t outCount = 0;
        lpr::SegmentByLayouts(boxes.data(), n, out, &outCount, pick(1, 2), blobs.data(), n,
                              &settings(), hints, pick(0, 2));
        ASSERT_GE(outCount, 0);
        ASSERT_LE(outCount, lpr::kMaxFitBoxes);
        ASSERT_TRUE(arenaBack());
    }
}

} // namespace
} // namespace kestrune::test
