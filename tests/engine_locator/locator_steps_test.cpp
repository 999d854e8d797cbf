/*
 * Unit tests for the single steps the locator chains, each run on candidates built by hand: the
 * adjacency, alignment and colour predicates, the chain merge and background absorption sweeps,
 * the shape, size and count filters, colour classes, the two-row merge, scoring, the crowding
 * penalty, the edge extension and refinement, and the parameters derived from the settings. Box
 * gives each test a candidate from a rectangle with a chosen first colour and polarity.
 * CountActive reads the outcome of a sweep, which marks joined records as removed instead of
 * dropping them from the array. Steps that read settings, a grey image or bit images take them
 * from a probe::Front_End. For those, MakeGrey and then BuildEdges run before the step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/plate_locator.h"
#include "engine/plate_locator_steps.h"
#include "tests/engine_locator/drawn_image.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

// Defaults give a near-white candidate of polarity 0x80. Tests that need a dark candidate pass 0
// or kPolarityDark as the last argument.
Plate_Area Box(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t r = 240,
               uint8_t g = 240, uint8_t b = 240, uint8_t polarity = 0x80) {
    // CandidateFromBox supplies every field except the first colour, which is written over below.
    Plate_Area c = CandidateFromBox(VX_RECT{left, top, right, bottom}, polarity);
    c.colour1[0] = r;
    c.colour1[1] = g;
    c.colour1[2] = b;
    return c;
}

// A removed record stays in the array with removed set, so array size is no measure of how many
// candidates are left.
int32_t CountActive(const std::vector<Plate_Area> &c) {
    int32_t n = 0;
    for (const Plate_Area &a : c)
        n += a.removed == 0 ? 1 : 0;
    return n;
}

TEST(LocatorPredicates, AdjacencyHeightsAndAlignment) {
    bool misfit = false;
    // Heights 20 and 20: up to 40 columns apart (80 with row step 2).
    EXPECT_TRUE(BoxesAdjacent({0, 0, 10, 20}, {50, 0, 60, 20}, 1, &misfit));
    EXPECT_FALSE(misfit);
    // The gap from right 10 to left 51 is 41, one past the limit of 40. The boxes are not
    // adjacent, and the heights fit, so misfit stays false.
    EXPECT_FALSE(BoxesAdjacent({0, 0, 10, 20}, {51, 0, 61, 20}, 1, &misfit));
    // Here the gap is 90 - 10 = 80, exactly the doubled limit at row step 2.
    EXPECT_TRUE(BoxesAdjacent({0, 0, 10, 20}, {90, 0, 100, 20}, 2, &misfit));
    // hb / 2 <= ha <= hb + hb / 2 with hb = 9: 4 .. 13.
    BoxesAdjacent({0, 0, 1, 4}, {0, 0, 1, 9}, 1, &misfit);
    EXPECT_FALSE(misfit);
    // Height 3 is below 9 / 2 = 4, so the pair is flagged as a misfit. Height 14 below is one past
    // 9 + 4 = 13.
    BoxesAdjacent({0, 0, 1, 3}, {0, 0, 1, 9}, 1, &misfit);
    EXPECT_TRUE(misfit);
    BoxesAdjacent({0, 0, 1, 13}, {0, 0, 1, 9}, 1, &misfit);
    EXPECT_FALSE(misfit);
    BoxesAdjacent({0, 0, 1, 14}, {0, 0, 1, 9}, 1, &misfit);
    EXPECT_TRUE(misfit);

    // Ends line up within a quarter of the smaller height.
    EXPECT_TRUE(CandidatesAligned(Box(0, 0, 10, 20), Box(15, 5, 25, 25), 1));
    // The tops here differ by 6 against a limit of 20 / 4 = 5. The case above differs by exactly 5
    // and passes.
    EXPECT_FALSE(CandidatesAligned(Box(0, 0, 10, 20), Box(15, 6, 25, 26), 1));
    // B on the left: A's left end box faces B's right end box.
    EXPECT_TRUE(CandidatesAligned(Box(100, 0, 110, 20), Box(80, 2, 90, 22), 1));
}

TEST(LocatorPredicates, Colours) {
    const Plate_Area white = Box(0, 0, 1, 1, 240, 240, 240);
    const Plate_Area nearWhite = Box(0, 0, 1, 1, 215, 215, 215); // 3 x 25^2 = 1875
    const Plate_Area grey = Box(0, 0, 1, 1, 214, 214, 214);      // 3 x 26^2 = 2028
    const Plate_Area reddish = Box(0, 0, 1, 1, 200, 179, 179);   // 21 above both
    const Plate_Area blue = Box(0, 0, 1, 1, 0, 0, 255);
    EXPECT_TRUE(SameCandidateColour(white, nearWhite));
    EXPECT_FALSE(SameCandidateColour(white, grey));
    // The comparison is not symmetric: with the reddish candidate first it matches blue, and with
    // blue first it does not.
    EXPECT_TRUE(SameCandidateColour(reddish, blue));
    EXPECT_FALSE(SameCandidateColour(blue, reddish));
    // The same colours with opposite polarities are not the same colour.
    EXPECT_FALSE(SameCandidateColour(reddish, Box(0, 0, 1, 1, 200, 179, 179, 0)));

    // The second candidate has polarity 0 against the first's 0x80, so its colour2 of 230 grey
    // faces a's colour1 of 240.
    Plate_Area a = Box(0, 0, 1, 1, 240, 240, 240);
    a.colour2[2] = 255;
    Plate_Area b = Box(0, 0, 1, 1, 0, 0, 255, 0);
    b.colour2[0] = b.colour2[1] = b.colour2[2] = 230;
    EXPECT_TRUE(CandidateColourClose(a, b)); // opposite polarities compare crosswise
    // With equal polarities, white faces blue, which is not close.
    b.polarity = 0x80;
    EXPECT_FALSE(CandidateColourClose(a, b));
}

// The boxes are 10 columns wide and 8 apart (11..21, 29..39, ...) and 28 rows high, so each is
// well within the adjacency limit of its neighbour.
TEST(ChainMerge, SevenAlignedCharactersInOneSweep) {
    std::vector<Plate_Area> c;
    for (int32_t k = 0; k < 7; ++k)
        c.push_back(Box(11 + 18 * k, 8, 21 + 18 * k, 36));
    // A single sweep absorbs the whole row into candidate 0. Each join widens the right edge and
    // moves rightEndBox to the box just taken.
    EXPECT_TRUE(ChainMergeSweep(c.data(), 7, 1));
    ASSERT_EQ(CountActive(c), 1);
    EXPECT_EQ(c[0].componentCount, 7);
    EXPECT_EQ(c[0].left, 11);
    EXPECT_EQ(c[0].right, 21 + 18 * 6);
    EXPECT_EQ(c[0].rightEndBox.left, 11 + 18 * 6);
    // A second sweep finds nothing left to join and returns false, which is how callers know to
    // stop sweeping.
    EXPECT_FALSE(ChainMergeSweep(c.data(), 7, 1));
}

TEST(ChainMerge, ColourIsTheCountWeightedMean) {
    std::vector<Plate_Area> c = {Box(0, 0, 10, 20, 200, 200, 200),
                                 Box(12, 0, 22, 20, 225, 225, 225)};
    c[0].componentCount = 2;
    ChainMergeSweep(c.data(), 2, 1);
    // The integer mean is (400 + 225) / 3 = 208: the first candidate's colour weighs twice because
    // it already counts two components.
    EXPECT_EQ(c[0].colour1[0], (200 * 2 + 225) / 3);
    EXPECT_EQ(c[0].componentCount, 3);
}

TEST(ChainMerge, HeightsTwentyAndEightNeverJoin) {
    // A height of 8 is below 20 / 2 = 10 whether the small box sits in the middle, at the bottom
    // or at the top.
    for (const Plate_Area &small : {Box(12, 6, 20, 14), Box(12, 12, 20, 20), Box(12, 0, 20, 8)}) {
        std::vector<Plate_Area> c = {Box(0, 0, 10, 20), small};
        EXPECT_FALSE(ChainMergeSweep(c.data(), 2, 1));
        EXPECT_EQ(CountActive(c), 2);
    }
}

TEST(ChainMerge, FarCandidateOfFittingHeightEndsTheScan) {
    // i, then a candidate 41 columns away (limit 40): a misfit height is passed over and
    // the next one (limit 44) joins; a fitting height of another colour ends the scan.
    std::vector<Plate_Area> passed = {Box(0, 0, 10, 20), Box(51, 7, 56, 13, 0, 0, 255),
                                      Box(52, -2, 62, 22)};
    // Candidate 1 (height 6) is a misfit and is passed over. Candidate 2 is 24 high, its gap is 52
    // - 10 = 42 against a limit of 44, and it joins.
    ChainMergeSweep(passed.data(), 3, 1);
    EXPECT_EQ(passed[0].componentCount, 2);
    EXPECT_EQ(passed[2].removed, 1);

    std::vector<Plate_Area> stopped = {Box(0, 0, 10, 20), Box(51, 0, 61, 20, 0, 0, 255),
                                       Box(52, -2, 62, 22)};
    // The blue candidate fits in height but lies 41 columns away, so the scan breaks before it
    // reaches the third candidate.
    ChainMergeSweep(stopped.data(), 3, 1);
    EXPECT_EQ(stopped[0].componentCount, 1);
    EXPECT_EQ(CountActive(stopped), 3);
}

TEST(ChainMerge, ReddishJoinsWhateverTheOtherColour) {
    std::vector<Plate_Area> c = {Box(0, 0, 10, 20, 200, 60, 60), Box(12, 0, 22, 20, 0, 0, 255)};
    // Reddish first joins blue. Blue first with white does not, since neither is reddish and their
    // colours differ.
    EXPECT_TRUE(ChainMergeSweep(c.data(), 2, 1));
    std::vector<Plate_Area> d = {Box(0, 0, 10, 20, 0, 0, 255), Box(12, 0, 22, 20, 255, 255, 255)};
    EXPECT_FALSE(ChainMergeSweep(d.data(), 2, 1));
}

TEST(ShapeFilter, WidthToHeightLimit) {
    // ShapeFilter counts columns and rows inclusively (11 rows here), and its limit is 1.7 x
    // aspect: 59.5 for 35. The widths 61, 71 and 131 give 10 x w / h of 55.5, 64.5 and 119.1.
    std::vector<Plate_Area> c = {Box(0, 0, 60, 10), Box(0, 0, 70, 10), Box(0, 0, 130, 10)};
    ShapeFilter(c.data(), 3, 35);
    EXPECT_EQ(c[0].removed, 0);
    EXPECT_EQ(c[1].removed, 1);
    EXPECT_EQ(c[2].removed, 1);
    c[1].removed = 0;
    // A candidate removed earlier is reset by hand. At aspect 70 its 64.5 is below 119 and it
    // survives.
    ShapeFilter(c.data(), 3, 70); // row step 2: limit 119
    EXPECT_EQ(c[1].removed, 0);
}

TEST(Absorption, CharactersTakeTheirPlateBackground) {
    Plate_Area chars = Box(10, 10, 130, 40, 240, 240, 240);
    chars.componentCount = 7;
    Plate_Area gaps = Box(20, 10, 120, 40, 20, 60, 200, 0);
    gaps.componentCount = 6;
    std::vector<Plate_Area> c = {chars, gaps};
    // The bright characters and the dark gaps overlap widely, and both have enough components. The
    // dark one is absorbed and marked removed.
    EXPECT_TRUE(AbsorbBackgroundSweep(c.data(), 2, 1));
    EXPECT_EQ(c[0].oppositeCount, 6);
    // colour2 of the characters takes the gaps' colour1, whose blue channel is 200. The own
    // component count stays at 7.
    EXPECT_EQ(c[0].colour2[2], 200);
    EXPECT_EQ(c[0].componentCount, 7);
    EXPECT_EQ(c[1].removed, 1);

    // Too few components on one side, or the same polarity: nothing.
    gaps.componentCount = 2;
    c = {chars, gaps};
    EXPECT_FALSE(AbsorbBackgroundSweep(c.data(), 2, 1));
    gaps.componentCount = 6;
    gaps.polarity = 0x80;
    c = {chars, gaps};
    EXPECT_FALSE(AbsorbBackgroundSweep(c.data(), 2, 1));
}

// The fields are minimum and maximum width, minimum and maximum height, aspect, second aspect, row
// step and two-row layouts. These match what MakeLocatorParams(70, 200, ...) gives at row step 1.
TEST(Filters, SizeAndComponentCounts) {
    const Locator_Params params{70, 200, 7, 66, 35, 20, 1, true};
    const struct {
        int32_t width, height, n, o;
        uint8_t twoRow;
        bool stays;
    } cases[] = {
        {100, 30, 2, 0, 0, false}, {100, 30, 3, 0, 0, false}, {100, 30, 3, 0, 1, true},
        {100, 30, 4, 0, 0, true},  {100, 30, 1, 4, 0, true},  {52, 30, 7, 0, 0, true},
        {51, 30, 7, 0, 0, false},  {300, 30, 7, 0, 0, true},  {301, 30, 7, 0, 0, false},
        {100, 14, 7, 0, 0, true},  {100, 13, 7, 0, 0, false},
    };
    // In the table, a one-row candidate needs four own components and a two-row one three. Four
    // opposite components stand in for own ones. At these parameters widths pass from 52 to 300
    // and heights from 14 up.
    for (const auto &k : cases) {
        std::vector<Plate_Area> c = {Box(10, 10, 10 + k.width, 10 + k.height)};
        c[0].componentCount = k.n;
        c[0].oppositeCount = k.o;
        c[0].twoRow = k.twoRow;
        EXPECT_EQ(FilterCandidates(c.data(), 1, params), k.stays ? 1 : 0)
            << k.width << "x" << k.height << " n " << k.n << " o " << k.o;
    }
    // Survivors move to the front; every record stays in the array.
    std::vector<Plate_Area> c = {Box(0, 0, 100, 30), Box(0, 0, 100, 30), Box(0, 0, 100, 30)};
    c[0].componentCount = 1;
    c[1].componentCount = 5;
    c[2].componentCount = 6;
    // The 5 and 6 records survive in front. The record with one component is moved behind them
    // instead of being dropped.
    EXPECT_EQ(FilterCandidates(c.data(), 3, params), 2);
    EXPECT_EQ(c[0].componentCount + c[1].componentCount, 11);
    EXPECT_EQ(c[2].componentCount, 1);
}

TEST(Colours, GreenTurnsBlueWithoutLayoutSeven) {
    probe::Front_End engine(70, 200);
    for (const uint8_t enabled : {1, 0}) {
        // colour2 (0, 100, 60) is classed green only while layout 7 is on; otherwise it falls to
        // blue.
        engine.settings().layout7Enable = enabled;
        Plate_Area c = Box(0, 0, 10, 10, 240, 240, 240);
        c.oppositeCount = 3;
        c.colour2[0] = 0;
        c.colour2[1] = 100;
        c.colour2[2] = 60;
        AssignCandidateColours(&c, 1, &engine.settings());
        EXPECT_EQ(c.colourClass, enabled ? kPlateColourGreen : kPlateColourBlue);
    }
}

TEST(TwoRowMerge, StackedYellowRowsBecomeOneCandidate) {
    // A light image with thin dark strokes: bright pixels are the majority.
    probe::Front_End engine(70, 200);
    test::Drawn_Image image(300, 200, 220, 200, 40);
    for (int32_t x = 0; x < 300; x += 6)
        image.Fill(x, 0, x + 1, 200, 30, 30, 30);
    engine.MakeGrey(image.data(), 300, 200, 1);
    const auto yellowRow = [](int32_t l, int32_t t, int32_t r, int32_t b, int32_t n) {
        Plate_Area c = Box(l, t, r, b, 30, 30, 30);
        c.colour2[0] = 230;
        c.colour2[1] = 180;
        c.colour2[2] = 20;
        c.componentCount = n;
        c.oppositeCount = n - 1;
        c.colourClass = kPlateColourYellow;
        return c;
    };
    std::vector<Plate_Area> c = {yellowRow(50, 100, 190, 130, 5), yellowRow(80, 75, 160, 95, 2)};
    const Locator_Params params = MakeLocatorParams(70, 200, engine.settings());
    // TwoRowMerge reads pixels through the engine's settings, which is why a grey image is made
    // first.
    TwoRowMerge(c.data(), 2, params, &engine.settings());
    // The upper row is replaced; the lower row stays as it was.
    EXPECT_EQ(c[0].twoRow, 0);
    EXPECT_EQ(c[0].top, 100);
    EXPECT_EQ(c[1].twoRow, 1);
    EXPECT_EQ(c[1].top, 100 - 18);
    EXPECT_EQ(c[1].bottom, 130);
    EXPECT_EQ(c[1].left, 50);
    EXPECT_EQ(c[1].right, 190);
    // The counts add: 5 + 2 own components and 4 + 1 opposite ones. The edges are the lower row's
    // columns.
    EXPECT_EQ(c[1].componentCount, 7);
    EXPECT_EQ(c[1].oppositeCount, 5);
    EXPECT_EQ(c[1].colourClass, kPlateColourYellow);
    EXPECT_EQ(c[1].removed, 0);

    // A blue lower row is no two-row plate.
    c = {yellowRow(50, 100, 190, 130, 5), yellowRow(80, 75, 160, 95, 2)};
    // Candidate 0 is the lower row. Once it is blue, the yellow upper row no longer pairs with it.
    c[0].colourClass = kPlateColourBlue;
    TwoRowMerge(c.data(), 2, params, &engine.settings());
    EXPECT_EQ(c[1].twoRow, 0);

    // Two upper rows in the same place make proposals equally close to the two-row shape:
    // only a strictly closer one replaces the first, so the first upper row (2 components)
    // takes the merged plate.
    c = {yellowRow(50, 100, 190, 130, 5), yellowRow(80, 75, 160, 95, 2),
         yellowRow(80, 75, 160, 95, 3)};
    TwoRowMerge(c.data(), 3, params, &engine.settings());
    EXPECT_EQ(c[1].twoRow, 1);
    EXPECT_EQ(c[1].componentCount, 7);
}

TEST(Scoring, ShapeCountsAndColour) {
    probe::Front_End engine(70, 200);
    const Locator_Params params = MakeLocatorParams(70, 200, engine.settings());
    const struct {
        int32_t w, h, n, o, colourClass;
        uint8_t twoRow;
        int32_t score, classAfter;
        uint8_t twoRowAfter;
    } cases[] = {
        {140, 40, 7, 0, kPlateColourBlue, 0, 0, kPlateColourBlue, 0},
        {140, 28, 7, 6, kPlateColourBlue, 0, 1, kPlateColourBlue, 0}, // 10 w / h = 50
        {140, 40, 4, 6, kPlateColourBlue, 0, 1, kPlateColourBlue, 0}, // min(3, 1)
        {140, 40, 7, 0, kPlateColourUndetermined, 0, 3, kPlateColourUndetermined, 0},
        {60, 30, 7, 0, kPlateColourYellow, 0, 1 - 3, kPlateColourYellow, 1},
        {60, 30, 6, 0, kPlateColourBlue, 1, 6, kPlateColourYellow, 1},
        {60, 30, 6, 0, kPlateColourWhite, 1, 6, kPlateColourWhite, 1},
    };
    // In the table, the score rises for an aspect of 50, for too few components and for an
    // undetermined colour. A 60 x 30 yellow one-row candidate becomes two-row at 1 - 3. A two-row
    // blue turns yellow, and a two-row white keeps its class.
    for (const auto &k : cases) {
        Plate_Area c = Box(0, 0, k.w, k.h);
        c.componentCount = k.n;
        c.oppositeCount = k.o;
        c.colourClass = k.colourClass;
        c.twoRow = k.twoRow;
        ScoreCandidates(&c, 1, params, engine.settings());
        EXPECT_EQ(c.score, k.score) << k.w << "x" << k.h << " class " << k.colourClass;
        EXPECT_EQ(c.colourClass, k.classAfter) << k.w << "x" << k.h;
        EXPECT_EQ(c.twoRow, k.twoRowAfter) << k.w << "x" << k.h;
    }
}

TEST(Crowding, FiveCloseCandidatesAddTwo) {
    std::vector<Plate_Area> c = {Box(100, 100, 200, 130)};
    for (int32_t k = 0; k < 5; ++k)
        c.push_back(Box(205 + 3 * k, 100, 245, 130));
    c.push_back(Box(120, 105, 140, 125)); // a part of the candidate itself
    c.push_back(Box(400, 100, 440, 130)); // far away
    // Candidate 0 is scored against the whole array. Boxes that start 5 to 17 columns past its
    // right edge count as close. The box inside it and the one 200 columns away do not.
    AddCrowdingPenalty(c.data(), 1, static_cast<int32_t>(c.size()));
    EXPECT_EQ(c[0].score, 2);
}

TEST(Crowding, GapOf20IsCloseAndFourCloseAddOne) {
    // Four candidates 20 columns right of the first: 4 close, one above three. One of them
    // 21 columns away: 3 close, nothing added.
    for (const int32_t farGap : {20, 21}) {
        std::vector<Plate_Area> c = {Box(100, 100, 200, 130)};
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t gap = k == 0 ? farGap : 20;
            c.push_back(Box(200 + gap, 100, 240 + gap, 130));
        }
        AddCrowdingPenalty(c.data(), 1, static_cast<int32_t>(c.size()));
        // Four close neighbours add one point and three add nothing, so moving one neighbour from
        // 20 to 21 columns drops the penalty to 0.
        EXPECT_EQ(c[0].score, farGap == 20 ? 1 : 0) << farGap;
    }
}

TEST(ShapeFilter, LimitOf1Point7TimesTheAspect) {
    // 11 rows: 65 columns give 59.09, 66 give 60.0 against 59.5.
    std::vector<Plate_Area> c = {Box(0, 0, 64, 10), Box(0, 0, 65, 10)};
    ShapeFilter(c.data(), 2, 35);
    EXPECT_EQ(c[0].removed, 0);
    EXPECT_EQ(c[1].removed, 1);
}

TEST(Edges, ExtendRightByHalfTheHeight) {
    for (const auto &[height, right] :
         {std::pair{30, 115}, std::pair{31, 115}, std::pair{32, 116}}) {
        Plate_Area c = Box(10, 10, 100, 10 + height);
        // The right edge grows by height / 2, rounded down: 30 and 31 give 15, and 32 gives 16.
        ExtendCandidateRight(&c, 1000, 100);
        EXPECT_EQ(c.right, right) << height;
    }
}

TEST(Edges, RefinementStopsBeyondEightTimesTheMeanDistance) {
    // Rows 0 .. 44 count as the other pixels (their bits set), rows 45 on as the candidate's
    // own (polarity dark). The other pixels lie 4 from colour 2 everywhere; inside the
    // candidate the own pixels alternate between colour 1 and 16 away from it. The mean of
    // the non-zero distances is (100 x 16 + 200 x 4) / 300 = 8, the limit 64. Beside the
    // candidate on each side a column of 56 + 4 (taken in), then one of 61 + 4 (where the
    // edge stops), then red.
    const int32_t width = 600;
    const int32_t height = 100;
    const int32_t split = 45;
    test::Drawn_Image image(width, height, 200, 20, 20);
    const auto column = [&](int32_t x, uint8_t r, uint8_t g, uint8_t b) {
        image.Fill(x, 0, x + 1, split, 20, 60, 202);
        image.Fill(x, split, x + 1, height, r, g, b);
    };
    const auto draw = [&](int32_t left, int32_t right) {
        image.Fill(0, 0, width, height, 200, 20, 20);
        for (int32_t x = left; x < right; ++x)
            column(x, 20, 60, x % 2 == 0 ? 200 : 204);
        column(left - 1, 22, 64, 206); // 4 + 16 + 36 = 56
        column(left - 2, 20, 65, 206); // 25 + 36 = 61
        column(right, 22, 64, 206);
        column(right + 1, 20, 65, 206);
    };
    struct Case {
        int32_t right;
        int32_t expectedLeft;
        int32_t expectedRight;
    };
    // Height 50: the window is 50 columns wider on each side; 300 columns are refined, 301
    // are not.
    for (const Case &k : {Case{350, 148, 351}, Case{351, 150, 351}}) {
        draw(150, k.right);
        probe::Front_End engine(70, 400);
        engine.MakeGrey(image.data(), width, height, 1);
        engine.BuildEdges(probe::WholeImage(width, height));
        // The bit images hold one bit per pixel, with rows padded to whole bytes: 600 columns take
        // 75 bytes.
        const int32_t rowBytes = (width + 7) / 8;
        uint8_t *bits = engine.pipeline().bitImageA;
        // These lines overwrite what BuildEdges made, so the test alone decides that rows 0 .. 44
        // are the other pixels and rows 45 on are the candidate's own.
        std::fill(bits, bits + rowBytes * split, 0xFF);
        std::fill(bits + rowBytes * split, bits + rowBytes * height, 0);
        engine.pipeline().pass = 0;
        Plate_Area c = Box(150, 20, k.right, 70, 20, 60, 200, kPolarityDark);
        c.colour2[0] = 20;
        c.colour2[1] = 60;
        c.colour2[2] = 200;
        RefineCandidateBounds(&c, &engine.settings());
        // With 200 columns, the window of 300 is refined. Columns 149 and 350 (56 away) are taken
        // in, and the edges stop at 148 and 351. With 201 columns, left stays at 150.
        EXPECT_EQ(c.left, k.expectedLeft) << k.right;
        EXPECT_EQ(c.right, k.expectedRight) << k.right;
    }
}

TEST(Edges, ExtendRightAndWideWindowsStay) {
    Plate_Area c = Box(100, 10, 595, 40);
    ExtendCandidateRight(&c, 600, 100);
    // 595 + 15 would pass the image, so the right edge stops at the last column, 599. A two-row
    // candidate is not extended at all.
    EXPECT_EQ(c.right, 599);
    c = Box(100, 10, 595, 40);
    c.twoRow = 1;
    ExtendCandidateRight(&c, 600, 100);
    EXPECT_EQ(c.right, 595);

    probe::Front_End engine(70, 400);
    test::Drawn_Image image(600, 100, 20, 60, 200);
    engine.MakeGrey(image.data(), 600, 100, 1);
    engine.BuildEdges(probe::WholeImage(600, 100));
    c = Box(10, 20, 410, 70);
    // 400 columns plus 50 on each side is past the 300 that the refinement handles, so the bounds
    // come back unchanged.
    RefineCandidateBounds(&c, &engine.settings());
    EXPECT_EQ(c.left, 10);
    EXPECT_EQ(c.right, 410);
}

} // namespace
} // namespace lpr

namespace lpr {
namespace {

TEST(LocatorParams, RowStepTwoDoublesAspectsAndHalvesHeights) {
    probe::Front_End engine(70, 200);
    Locator_Params p = MakeLocatorParams(70, 200, engine.settings());
    EXPECT_EQ(p.minH, 7);
    EXPECT_EQ(p.maxH, 66);
    EXPECT_EQ(p.aspect, 35);
    EXPECT_EQ(p.aspect2, 20);
    EXPECT_EQ(p.rowStep, 1);
    EXPECT_TRUE(p.twoRowLayouts);
    // At row step 2 the heights halve, rounding down (7 to 3, 66 to 33), and both aspects double.
    // With layouts 2, 5 and 7 all off, no two-row layout is left.
    engine.settings().rowStep = 2;
    engine.settings().layout2Enable = 0;
    engine.settings().layout5Enable = 0;
    engine.settings().layout7Enable = 0;
    p = MakeLocatorParams(70, 200, engine.settings());
    EXPECT_EQ(p.minH, 3);
    EXPECT_EQ(p.maxH, 33);
    EXPECT_EQ(p.aspect, 70);
    EXPECT_EQ(p.aspect2, 40);
    EXPECT_EQ(p.rowStep, 2);
    EXPECT_FALSE(p.twoRowLayouts);
}

} // namespace
} // namespace lpr
