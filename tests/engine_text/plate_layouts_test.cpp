// Layout templates, the fit score, the slot search and the choice of a layout.
#include "engine/plate_layouts.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/char_box_relations.h"
#include "engine/layout_fitting.h"
#include "engine/slot_search.h"
#include "text_stage_fixture.h"

namespace kestrune::test {
namespace {

using lpr::PlateRECT;

// Centres of layout 0 with slot 1 on 40 and slot 5 on 165 (half a pixel per template unit).
const int32_t kLayout0Centres[7] = {12, 40, 80, 108, 137, 165, 194};

std::vector<int32_t> Offered(int32_t colourClass, const lpr::Engine_Settings &settings) {
    lpr::Layout_List list{};
    lpr::ListLayoutsForType(colourClass, &list, settings);
    return {list.layouts, list.layouts + list.count};
}

TEST(PlateLayouts, OfferedPerColourClass) {
    lpr::Engine_Settings s{};
    s.layout2Enable = s.layout3Enable = s.layout5Enable = s.layout7Enable = 1;
    using V = std::vector<int32_t>;
    EXPECT_EQ(Offered(lpr::kPlateColourUndetermined, s), (V{0, 1, 2, 3, 5}));
    EXPECT_EQ(Offered(lpr::kPlateColourWhite, s), (V{0, 1, 2, 3, 5}));
    EXPECT_EQ(Offered(lpr::kPlateColourBlue, s), (V{0}));
    EXPECT_EQ(Offered(lpr::kPlateColourBlack, s), (V{0}));
    EXPECT_EQ(Offered(lpr::kPlateColourYellow, s), (V{0, 3, 2, 5}));
    EXPECT_EQ(Offered(lpr::kPlateColourGreen, s), (V{0, 7}));
    EXPECT_EQ(Offered(9, s), (V{}));
    // The options nothing turns on: layout 6, and yellow plates treated as white.
    s.layout6Enable = 1;
    EXPECT_EQ(Offered(lpr::kPlateColourWhite, s), (V{0, 1, 2, 3, 5, 6}));
    s.looseColourOption = 1;
    EXPECT_EQ(Offered(lpr::kPlateColourYellow, s), (V{0, 1, 2, 3, 5, 6}));
    s.layout2Enable = s.layout3Enable = s.layout5Enable = s.layout6Enable = s.layout7Enable = 0;
    EXPECT_EQ(Offered(lpr::kPlateColourWhite, s), (V{0, 1}));
    EXPECT_EQ(Offered(lpr::kPlateColourGreen, s), (V{0}));
}

TEST(PlateLayouts, SlotCentresOfAHandComputedAnchorPair) {
    // Template centres 22 79 158 215 272 329 386; slot 1 on 40, slot 5 on 165: scale 5000,
    // P = 40 + ((tc - 79) * 5000 + 5000) / 10000, truncated toward zero.
    const int32_t C[2] = {40, 165};
    int32_t P[lpr::kMaxLayoutSlots]{};
    int32_t pCount = 0;
    lpr::ScoreLayoutFit(2, 2, 0, C, 2, 0, 1, P, &pCount, 2, nullptr, 0);
    ASSERT_EQ(pCount, 7);
    EXPECT_EQ(std::vector<int32_t>(P, P + 7),
              std::vector<int32_t>(kLayout0Centres, kLayout0Centres + 7));
}

TEST(PlateLayouts, FitScores) {
    int32_t P[lpr::kMaxLayoutSlots]{};
    int32_t pCount = 0;
    // Every predicted centre on a detected one.
    EXPECT_EQ(lpr::ScoreLayoutFit(2, 2, 0, kLayout0Centres, 7, 1, 5, P, &pCount, 2, nullptr, 0),
              100);
    // Three centres a pixel off, within a tenth of the tolerance (125 / 8 = 15): each slot
    // scores 100 - 100 / 15 = 94 and stays good; (4 * 100 + 3 * 94 + 7 * 100) / 14 = 98.
    const int32_t near[7] = {12, 40, 81, 108, 136, 165, 195};
    EXPECT_EQ(lpr::ScoreLayoutFit(2, 2, 0, near, 7, 1, 5, P, &pCount, 2, nullptr, 0), 98);
    // Hints count only for the first two layouts of the list, and none change nothing.
    const int32_t hints[1][2] = {{186, 202}};
    int32_t merged[8];
    lpr::MergeHintCentres(kLayout0Centres, 6, hints, 1, merged);
    EXPECT_EQ(merged[6], 194);
    const int32_t plain =
        lpr::ScoreLayoutFit(2, 2, 0, kLayout0Centres, 6, 1, 5, P, &pCount, 2, nullptr, 0);
    EXPECT_EQ(lpr::ScoreLayoutFit(2, 2, 0, kLayout0Centres, 6, 1, 5, P, &pCount, 2, merged, 1),
              plain);
    EXPECT_EQ(lpr::ScoreLayoutFit(2, 2, 0, kLayout0Centres, 6, 1, 5, P, &pCount, 0, merged, 0),
              plain);
}

TEST(PlateLayouts, PartialFitsOnlyBelow91) {
    int32_t C[7];
    int32_t P[lpr::kMaxLayoutSlots];
    struct Case {
        int32_t shift; // of the centre of slot 1, one of the full fit's anchors
        int32_t score;
    };
    // +1: the full fit scores 91 and stands, though a partial fit would score 98;
    // +2: the full fit scores 90, and the partial fit's 98 wins.
    for (const Case c : {Case{0, 100}, Case{1, 91}, Case{2, 98}}) {
        std::copy(kLayout0Centres, kLayout0Centres + 7, C);
        C[1] += c.shift;
        EXPECT_EQ(lpr::BestLayoutMapping(0, 2, C, 7, nullptr, 0, 60, P), c.score)
            << "shift " << c.shift;
    }
    // Nothing above the threshold: 0.
    EXPECT_EQ(lpr::BestLayoutMapping(0, 2, kLayout0Centres, 7, nullptr, 0, 100, P), 0);
}

TEST(SlotSearch, MeanOverlapMatchesSlotsToDistinctBoxesInOrder) {
    const PlateRECT boxes[] = {{0, 0, 9, 20}, {12, 0, 21, 20}, {24, 0, 33, 20}};
    const PlateRECT exact[] = {{0, 0, 9, 50}, {12, 0, 21, 50}};
    const PlateRECT half[] = {{5, 0, 14, 50}};
    const PlateRECT offBoxes[] = {{40, 0, 49, 50}};
    int32_t map[3]{};
    EXPECT_EQ(lpr::MeanSlotOverlap(exact, 2, boxes, 3, map), 100);
    EXPECT_EQ(map[1], 1);
    // Overlaps box 0 (5 of 15 columns: 33 %) more than box 1 (3 of 17: 17 %).
    EXPECT_EQ(lpr::MeanSlotOverlap(half, 1, boxes, 3, map), 33);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(lpr::MeanSlotOverlap(offBoxes, 1, boxes, 3, map), 0);
    // Three slots, but after the first two matches no box is left for the third.
    const PlateRECT three[] = {{12, 0, 21, 50}, {24, 0, 33, 50}, {0, 0, 9, 50}};
    EXPECT_EQ(lpr::MeanSlotOverlap(three, 3, boxes, 3, map), 0);
}

TEST(SlotSearch, NeverReturnsNegativeSlots) {
    // The layout-0 line moved 17 pixels left: the first character is cut by the crop edge.
    PlateRECT boxes[7];
    int32_t P[7];
    for (int32_t s = 0; s < 7; ++s) {
        P[s] = kLayout0Centres[s] - 17;
        boxes[s] = {lpr::Saturate16(std::max(P[s] - 11, 0)), 10, lpr::Saturate16(P[s] + 11), 56};
    }
    PlateRECT slots[lpr::kMaxLayoutSlots]{};
    int32_t map[lpr::kMaxLayoutSlots]{};
    int32_t slotCount = 0;
    const int32_t score = lpr::SearchSlotTemplate(0, slots, boxes, 7, map, &slotCount, P, 7, 200);
    EXPECT_GE(score, 80);
    ASSERT_EQ(slotCount, 7);
    for (int32_t s = 0; s < 7; ++s) {
        EXPECT_GE(slots[s].left, 0) << s;
        EXPECT_GE(slots[s].right, 0) << s;
        EXPECT_EQ(slots[s].top, 10);
        EXPECT_EQ(slots[s].bottom, 56);
    }
    EXPECT_EQ(slots[0].left, 0);
}

TEST(SlotSearch, SpecialSlotsNeedBlobsOfTheirOwn) {
    // Layout 2: upper slots 0 and 1 must each find a blob overlapping them in height.
    PlateRECT slots[8] = {{10, 0, 20, 10}, {30, 0, 40, 10}};
    const PlateRECT blobs[] = {{12, 2, 18, 10}, {31, 0, 39, 9}};
    EXPECT_TRUE(lpr::CheckSpecialSlots(blobs, 2, slots, 2));
    // One blob cannot serve both slots.
    const PlateRECT wide[] = {{10, 0, 40, 10}};
    EXPECT_FALSE(lpr::CheckSpecialSlots(wide, 1, slots, 2));
    // Too little vertical overlap: 3 of 21 rows (14 %).
    const PlateRECT low[] = {{12, 8, 18, 20}, {31, 0, 39, 9}};
    EXPECT_FALSE(lpr::CheckSpecialSlots(low, 2, slots, 2));
    // Layout 3 slots take the boxes of their blobs; layout 0 has no special slot.
    PlateRECT layout3[8] = {{0, 0, 5, 9}, {6, 0, 9, 9}, {10, 0, 20, 10}, {30, 0, 40, 10}};
    EXPECT_TRUE(lpr::CheckSpecialSlots(blobs, 2, layout3, 3));
    EXPECT_EQ(layout3[2], blobs[0]);
    EXPECT_EQ(layout3[3], blobs[1]);
    EXPECT_TRUE(lpr::CheckSpecialSlots(nullptr, 0, slots, 0));
}

TEST(SlotSearch, SpecialSlotsNeedAVerticalOverlapOf35Percent) {
    struct Case {
        const char *what;
        PlateRECT slot;
        PlateRECT blob;
        bool passes;
    };
    const Case cases[] = {
        // Rows 7 .. 13 shared of the union's 0 .. 19: 700 / 20 = 35 %.
        {"35 %", {10, 0, 20, 13}, {12, 7, 18, 19}, true},
        // Rows 17 .. 33 shared of 0 .. 49: 1700 / 50 = 34 %.
        {"34 %", {10, 0, 20, 33}, {12, 17, 18, 49}, false},
    };
    for (const Case &c : cases) {
        // Layout 2: upper slots 0 and 1; slot 1 is well served.
        PlateRECT slots[8] = {c.slot, {30, 0, 40, 10}};
        const PlateRECT blobs[] = {c.blob, {31, 0, 39, 9}};
        EXPECT_EQ(lpr::CheckSpecialSlots(blobs, 2, slots, 2), c.passes) << c.what;
    }
}

TEST(SlotSearch, LineFitGivesTopsAndBottoms) {
    // Tops and bottoms rise a pixel every ten columns.
    PlateRECT boxes[7];
    PlateRECT slots[7];
    int32_t map[7];
    for (int16_t s = 0; s < 7; ++s) {
        const auto x = static_cast<int16_t>(30 * s);
        boxes[s] = {x, static_cast<int16_t>(x / 10), static_cast<int16_t>(x + 20),
                    static_cast<int16_t>(40 + x / 10)};
        slots[s] = {x, 0, static_cast<int16_t>(x + 20), 0};
        map[s] = s;
    }
    lpr::FitCharLines(slots, 7, boxes, map, 0, 45);
    for (int32_t s = 0; s < 7; ++s) {
        EXPECT_EQ(slots[s].top, boxes[s].top) << s;
        EXPECT_EQ(slots[s].bottom, std::min<int16_t>(boxes[s].bottom, 45)) << s;
    }
    // A tiny spread of x makes a steep slope: no overflow, results within the candidate.
    for (int16_t s = 0; s < 7; ++s) {
        boxes[s] = {static_cast<int16_t>(s == 6 ? 301 : 300), static_cast<int16_t>(s == 6 ? 90 : 0),
                    320, static_cast<int16_t>(s == 6 ? 99 : 40)};
    }
    lpr::FitCharLines(slots, 7, boxes, map, 0, 45);
    for (int32_t s = 0; s < 7; ++s) {
        EXPECT_GE(slots[s].top, 0);
        EXPECT_LE(slots[s].bottom, 45);
    }
    // Two-row layouts keep their slots.
    const PlateRECT before = slots[0];
    lpr::FitCharLines(slots, 5, boxes, map, 5, 45);
    EXPECT_EQ(slots[0], before);
}

TEST(BoxRelations, OverlapsAndFits) {
    const PlateRECT a{0, 0, 9, 19};
    const PlateRECT b{5, 10, 14, 29};
    const PlateRECT c{10, 0, 19, 19};
    EXPECT_TRUE(lpr::BoxesTouchHorizontally(a, b));
    EXPECT_FALSE(lpr::BoxesTouchHorizontally(a, c));    // side by side, no shared column
    EXPECT_EQ(lpr::HorizontalOverlapPercent(a, b), 33); // 5 of 15 columns
    EXPECT_EQ(lpr::VerticalOverlapPercent(a, b, lpr::UnionBox(a, b)), 33); // 10 of 30 rows
    EXPECT_EQ(lpr::VerticalOverlapPercent(a, b, PlateRECT{0, 5, 0, 4}), 0);
    EXPECT_TRUE(lpr::BoxFitsIn(a, b, lpr::UnionBox(a, b)));
    EXPECT_FALSE(lpr::BoxFitsIn(a, c, lpr::UnionBox(a, c))); // side by side
    const PlateRECT d{9, 0, 19, 19};
    EXPECT_TRUE(lpr::BoxFitsIn(a, d, lpr::UnionBox(a, d))); // one shared column
    EXPECT_FALSE(lpr::BoxFitsIn(a, PlateRECT{11, 0, 19, 19}, PlateRECT{0, 0, 19, 19}));
    EXPECT_EQ(lpr::MeanCharHeight(nullptr, 0), 0);
    const PlateRECT two[] = {a, b};
    EXPECT_EQ(lpr::MeanCharHeight(two, 2), 19);
}

class LayoutChoiceTest : public TextStageTest {
protected:
    // Fits boxes (also the blobs) in the given mode; the detail's layout starts at -1.
    std::vector<PlateRECT> fit(std::vector<PlateRECT> boxes, int32_t mode) {
        std::vector<PlateRECT> blobs = boxes;
        blobs.resize(boxes.size() + 1);
        PlateRECT out[lpr::kMaxFitBoxes];
        int32_t outCount = 99;
        detail().layout = -1;
        lpr::SegmentByLayouts(boxes.data(), static_cast<int32_t>(boxes.size()), out, &outCount,
                              mode, blobs.data(), static_cast<int32_t>(boxes.size()), &settings(),
                              nullptr, 0);
        EXPECT_TRUE(arenaBack());
        if (outCount == 99)
            return {};
        return {out, out + outCount};
    }
};

TEST_F(LayoutChoiceTest, FewerBoxesThanSlotsFitNothing) {
    setCrop(220, 60, lpr::kPlateColourBlue);
    std::vector<PlateRECT> boxes;
    for (int32_t s = 0; s < 6; ++s)
        boxes.push_back({lpr::Saturate16(kLayout0Centres[s] - 11), 10,
                         lpr::Saturate16(kLayout0Centres[s] + 11), 56});
    EXPECT_TRUE(fit(boxes, 1).empty());
    EXPECT_EQ(detail().fitScore, 0.0f);
    EXPECT_EQ(detail().layout, 0);
}

TEST_F(LayoutChoiceTest, Layout1ExtrapolatesTheSeventhBox) {
    setCrop(220, 60, lpr::kPlateColourUndetermined);
    const std::vector<PlateRECT> boxes = {{10, 10, 32, 50},   {49, 10, 71, 50},
                                          {78, 10, 100, 50},  {106, 10, 128, 50},
                                          {135, 10, 157, 50}, {163, 10, 185, 50}};
    const std::vector<PlateRECT> out = fit(boxes, 1);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(detail().layout, 1);
    EXPECT_GE(detail().fitScore, 60.0f);
    EXPECT_EQ(out[6].left, out[5].right + (out[5].left - out[4].right));
    EXPECT_EQ(out[6].right, out[6].left + (out[5].right - out[5].left));
    EXPECT_EQ(out[6].top, out[5].top);
    EXPECT_EQ(out[6].bottom, out[5].bottom);
}

TEST_F(LayoutChoiceTest, Layout3SplitsItsFirstBoxWithAOnePixelGap) {
    setCrop(230, 60, lpr::kPlateColourUndetermined);
    const std::vector<PlateRECT> boxes = {
        {10, 10, 47, 40},   {53, 10, 72, 40},   {97, 10, 115, 40}, {121, 10, 139, 40},
        {145, 10, 163, 40}, {169, 10, 187, 40}, {193, 10, 211, 40}};
    const std::vector<PlateRECT> out = fit(boxes, 1);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(detail().layout, 3);
    EXPECT_EQ(out[1].left - out[0].right, 2);
    EXPECT_LE(out[0].left, 10);
    EXPECT_GE(out[1].right, 47);
    const int32_t w = out[1].right - out[0].left;
    EXPECT_EQ(out[0].right, out[0].left + w / 2 - 1);
    // The special slots took their blobs' boxes.
    EXPECT_EQ(out[2], boxes[1]);
    EXPECT_EQ(out[3], boxes[2]);
}

TEST_F(LayoutChoiceTest, TwoRowFitRejectedWhenTheUpperRowLeavesTheCrop) {
    setCrop(210, 90, lpr::kPlateColourYellow);
    // Lower row of layout 5; mean height 39, so tops below 19 - 8 = 11 leave no room above.
    for (const int16_t top : {10, 11}) {
        std::vector<PlateRECT> boxes;
        for (const int16_t left : {5, 44, 84, 124, 164})
            boxes.push_back(
                {left, top, static_cast<int16_t>(left + 32), static_cast<int16_t>(top + 39)});
        // Blobs where the upper row's two characters would stand.
        boxes.push_back({50, 0, 56, static_cast<int16_t>(top - 5)});
        boxes.push_back({130, 0, 136, static_cast<int16_t>(top - 5)});
        std::vector<PlateRECT> blobs = boxes;
        PlateRECT out[lpr::kMaxFitBoxes];
        int32_t outCount = 99;
        detail().layout = -1;
        lpr::SegmentByLayouts(boxes.data(), 5, out, &outCount, 2, blobs.data(), 7, &settings(),
                              nullptr, 0);
        if (top == 10) {
            EXPECT_EQ(outCount, 99);
            EXPECT_EQ(detail().layout, -1);
        } else {
            EXPECT_EQ(outCount, 7);
            EXPECT_EQ(detail().layout, 5);
            EXPECT_EQ(detail().rows, 2);
        }
    }
}

} // namespace
} // namespace kestrune::test
