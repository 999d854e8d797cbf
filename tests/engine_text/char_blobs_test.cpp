// Blob labelling, the choice of the character line and the segmentation driver's limits.
#include "engine/char_blobs.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/char_line.h"
#include "engine/char_segmentation.h"
#include "text_stage_fixture.h"

namespace kestrune::test {
namespace {

using lpr::Kept_Blob;
using lpr::PlateRECT;

class CharBlobsTest : public TextStageTest {};

TEST_F(CharBlobsTest, KeepsBlobsOfCharacterHeightOnly) {
    struct Case {
        int32_t sizeRef;
        std::vector<int32_t> heights;
        std::vector<bool> kept;
    };
    // Each case tests both ends of the kept range: with sizeRef 11, heights 5 and 56 fall just
    // outside and 6 and 55 just inside; with sizeRef 6, the pairs are 3 and 31 outside, 4 and 30
    // inside.
    const Case cases[] = {
        {11, {5, 6, 55, 56}, {false, true, true, false}},
        {6, {3, 4, 30, 31}, {false, true, true, false}},
    };
    for (const Case &c : cases) {
        setCrop(40, 60, lpr::kPlateColourBlue);
        for (std::size_t k = 0; k < c.heights.size(); ++k) {
            // Bar k covers columns 2 + 8k to 4 + 8k and rows 2 to 1 + height, so its height is
            // exactly heights[k].
            const auto x = static_cast<int16_t>(2 + 8 * k);
            setBits({x, 2, static_cast<int16_t>(x + 2), static_cast<int16_t>(1 + c.heights[k])});
        }
        ASSERT_EQ(lpr::LabelCharBlobs(c.sizeRef, &settings()), 0);
        // Every blob gets a record, whether kept or dropped.
        EXPECT_EQ(pipeline().blobCount, 4);
        const auto *kept = static_cast<const Kept_Blob *>(pipeline().keptBoxes);
        std::vector<bool> seen(c.heights.size(), false);
        for (int32_t i = 0; i < pipeline().keptBlobCount; ++i) {
            // The bar index is recovered from the left edge, (left - 2) / 8.
            seen[static_cast<std::size_t>((kept[i].left - 2) / 8)] = true;
            EXPECT_EQ(kept[i].used, 0);
        }
        EXPECT_EQ(seen, c.kept) << "size reference " << c.sizeRef;
        // The work image holds exactly the kept blobs.
        for (std::size_t k = 0; k < c.heights.size(); ++k) {
            // This is row 2, column 2 + 8k, the top-left pixel of bar k.
            const std::size_t at = 2 * 40 + 2 + 8 * k;
            EXPECT_EQ(m_work[at], c.kept[k] ? 1 : 0);
        }
    }
}

TEST_F(CharBlobsTest, LabelsFourConnectedComponentsWithTheirExtent) {
    setCrop(20, 20, lpr::kPlateColourBlue);
    setBits({2, 3, 4, 12});   // a bar
    setBits({5, 12, 9, 12});  // joined on its right by a foot
    setBits({10, 2, 10, 12}); // a stroke that the foot reaches
    setBits({15, 2, 15, 12}); // apart
    // The joined shape has 30 pixels in the bar, 5 in the foot and 11 in the stroke. Both blobs
    // are 11 rows high, so sizeRef 11 keeps them.
    ASSERT_EQ(lpr::LabelCharBlobs(11, &settings()), 0);
    ASSERT_EQ(pipeline().blobCount, 2);
    const auto *work = static_cast<const lpr::Blob_Work_Record *>(pipeline().blobWorkBoxes);
    // Discovered row by row: the stroke starting in row 2 at x 10 comes first.
    EXPECT_EQ(work[0].left, 2);
    EXPECT_EQ(work[0].top, 2);
    EXPECT_EQ(work[0].right, 10);
    EXPECT_EQ(work[0].bottom, 12);
    EXPECT_EQ(work[0].pixelCount, 30 + 5 + 11);
    EXPECT_EQ(work[0].label, 1);
    // The blob at column 15 also starts on row 2 but further right, so it is found second and gets
    // label 2.
    EXPECT_EQ(work[1].left, 15);
    EXPECT_EQ(work[1].label, 2);
}

TEST_F(CharBlobsTest, FindsTheFirstSetPixelFromARow) {
    setCrop(10, 6, lpr::kPlateColourBlue);
    m_work[1 * 10 + 7] = 1;
    m_work[4 * 10 + 2] = 1;
    struct Case {
        int16_t fromRow, x, y;
    };
    // Set pixels are at (7, 1) and (2, 4). Starting on row 2 skips row 1, and starting on row 5
    // finds nothing and gives (-1, -1).
    for (const Case c : {Case{0, 7, 1}, Case{1, 7, 1}, Case{2, 2, 4}, Case{5, -1, -1}}) {
        // Only position[1], the row, says where the search starts; x is left at 0.
        int16_t position[2] = {0, c.fromRow};
        lpr::FindFirstSetPixel(position, &settings());
        EXPECT_EQ(position[0], c.x) << "from row " << c.fromRow;
        EXPECT_EQ(position[1], c.y) << "from row " << c.fromRow;
    }
}

TEST_F(CharBlobsTest, PlatesLargerThanTheLimitGiveNothing) {
    struct Case {
        int32_t w, h;
        bool read;
    };
    for (const Case c : {Case{401, 100, false}, Case{400, 101, false}, Case{400, 100, true}}) {
        setCrop(c.w, c.h, lpr::kPlateColourBlue);
        // Seven blocks, each 21 columns wide and 41 rows high, 30 columns apart; all of them fit
        // inside every crop tried.
        for (int16_t k = 0; k < 7; ++k)
            setBits({static_cast<int16_t>(10 + 30 * k), 20, static_cast<int16_t>(30 + 30 * k), 60});
        // blobCount is reset, so a count above 0 afterwards shows that labelling ran.
        pipeline().blobCount = 0;
        // textAccepted is set beforehand to show that the driver clears it, whether the crop is
        // read or not.
        pipeline().textAccepted = 1;
        PlateRECT boxes[lpr::kMaxCharBoxes];
        int32_t count = lpr::kMaxCharBoxes;
        // The call returns 0 even when the crop is over the limit.
        ASSERT_EQ(lpr::ExtractPlateChars(boxes, &count, 0, &settings(), 0, nullptr, 0), 0);
        EXPECT_EQ(pipeline().blobCount > 0, c.read) << c.w << " x " << c.h;
        EXPECT_EQ(pipeline().textAccepted, 0);
        if (!c.read) {
            EXPECT_EQ(count, 0);
        }
        EXPECT_TRUE(arenaBack());
    }
}

TEST_F(CharBlobsTest, TwoRowPlatesNeedFourBlobsOneRowFive) {
    // Discovery order (by top row) differs from left-edge order, so whether the driver got
    // past its first test shows in the order the kept blobs are left in.
    struct Case {
        int32_t blobs;
        bool twoRow;
        bool sorted;
    };
    for (const Case c :
         {Case{4, true, true}, Case{4, false, false}, Case{5, false, true}, Case{3, true, false}}) {
        setCrop(120, 40, lpr::kPlateColourBlue);
        for (int16_t k = 0; k < c.blobs; ++k) {
            // Blob k starts at column 100 - 20k and row 5 + k. Blob 0 is rightmost and highest, so
            // it is found first, and labelling leaves the kept blobs in right-to-left order.
            const auto x = static_cast<int16_t>(100 - 20 * k);
            setBits({x, static_cast<int16_t>(5 + k), static_cast<int16_t>(x + 8),
                     static_cast<int16_t>(25 + k)});
        }
        ASSERT_EQ(lpr::LabelCharBlobs(11, &settings()), 0);
        PlateRECT boxes[lpr::kMaxCharBoxes];
        int32_t count = lpr::kMaxCharBoxes;
        // Its result is not checked; only the order the kept blobs are left in counts here.
        lpr::SegmentPlateChars(boxes, &count, 0, &settings(), c.twoRow, nullptr, 0);
        const auto *kept = static_cast<const Kept_Blob *>(pipeline().keptBoxes);
        EXPECT_EQ(kept[0].left < kept[1].left, c.sorted)
            << c.blobs << " blobs, two rows " << c.twoRow;
        EXPECT_TRUE(arenaBack());
    }
}

TEST(CharRatioBounds, SinglePrecisionGivesThePrintedLimits) {
    struct Case {
        int32_t rowStep;
        bool wide;
        int32_t lower, upper;
    };
    // With row step 2 both bounds are half those for row step 1 (75268 / 2 = 37634, 173572 / 2 =
    // 86786). The wide flag lowers only the lower bound.
    const Case cases[] = {
        {1, false, 75268, 173572},
        {1, true, 58884, 173572},
        {2, false, 37634, 86786},
        {2, true, 29442, 86786},
    };
    for (const Case &c : cases) {
        const lpr::Char_Ratio_Bounds b = lpr::CharRatioBounds(c.rowStep, c.wide);
        EXPECT_EQ(b.lower, c.lower) << "row step " << c.rowStep << " wide " << c.wide;
        EXPECT_EQ(b.upper, c.upper) << "row step " << c.rowStep << " wide " << c.wide;
    }
}

TEST(CharLine, BlobsOfOneHeightAndCentreFormTheLine) {
    struct Case {
        Kept_Blob p, q;
        bool inLine;
    };
    const Case cases[] = {
        {{0, 0, 9, 20, 1, 0}, {12, 1, 21, 21, 2, 0}, true},   // same size, shifted a pixel
        {{0, 0, 9, 20, 1, 0}, {12, 0, 21, 16, 2, 0}, true},   // dh 4 (5 dh <= 20), dc 2
        {{0, 0, 9, 20, 1, 0}, {12, 0, 21, 13, 2, 0}, false},  // dh 7, dc 4
        {{0, 0, 9, 20, 1, 0}, {12, 5, 21, 25, 2, 0}, true},   // dc 5 (3 dc <= 20)
        {{0, 0, 9, 20, 1, 0}, {12, 7, 21, 27, 2, 0}, false},  // dc 7
        {{0, 0, 29, 20, 1, 0}, {32, 0, 41, 20, 2, 0}, true},  // 29 * 0.666 < 20
        {{0, 0, 31, 20, 1, 0}, {34, 0, 43, 20, 2, 0}, false}, // 31 * 0.666 is not
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lpr::CharsInLine(c.p, c.q), c.inLine) << c.q.left << "," << c.q.top;
        // Whether two blobs stand in line must not depend on the order they are given in.
        EXPECT_EQ(lpr::CharsInLine(c.q, c.p), c.inLine);
    }
}

TEST(CharLine, SelectsTheLargestGroupAndWhatStandsInLineWithIt) {
    std::vector<Kept_Blob> blobs = {
        {0, 30, 8, 40, 1, 0},   // a low blob of another line
        {10, 2, 19, 22, 2, 0},  // the line
        {22, 2, 31, 22, 3, 0},  //
        {34, 30, 42, 40, 4, 0}, // the other line again: a group of two
        {46, 3, 55, 23, 5, 0},  //
    };
    // Scratch space for the grouping: one group entry per blob, and one more than that in
    // groupSize.
    std::vector<int32_t> group(blobs.size());
    std::vector<int32_t> groupSize(blobs.size() + 1);
    std::vector<Kept_Blob> room(blobs.size() + 50);
    lpr::Kept_Blob_List selected{room.data(), 0, static_cast<int32_t>(room.size())};
    lpr::SelectCharLine(blobs.data(), 5, group.data(), groupSize.data(), &selected);
    // Only the group of three is selected, and in input order.
    ASSERT_EQ(selected.count, 3);
    EXPECT_EQ(selected.items[0].label, 2);
    EXPECT_EQ(selected.items[1].label, 3);
    EXPECT_EQ(selected.items[2].label, 5);
    // The used flags of the three selected blobs add up to 3, while the two unselected ones stay
    // 0.
    EXPECT_EQ(blobs[1].used + blobs[2].used + blobs[4].used, 3);
    EXPECT_EQ(blobs[0].used + blobs[3].used, 0);
}

TEST(CharLine, FirstCharacterInPiecesComesBackAsOneBox) {
    // Two pieces of a Chinese character (neither in line with the others, overlapping in
    // their columns by more than half) left of the first selected character.
    std::vector<Kept_Blob> blobs = {
        {2, 5, 11, 12, 1, 0},
        {4, 15, 13, 22, 2, 0},
        {18, 3, 27, 22, 3, 0},
        {30, 3, 39, 22, 4, 0},
    };
    std::vector<Kept_Blob> room(10);
    lpr::Kept_Blob_List selected{room.data(), 0, 10};
    // The two whole characters are appended at the end of the list, at index count.
    for (int32_t i = 2; i < 4; ++i)
        lpr::InsertKeptBlob(&selected, selected.count, blobs[static_cast<std::size_t>(i)]);
    lpr::RecoverFirstChar(blobs.data(), 4, &selected);
    ASSERT_EQ(selected.count, 3);
    EXPECT_EQ(selected.items[0].label, lpr::kAssembledLabel);
    // The union of the two pieces, whose columns 2 to 11 and 4 to 13 overlap by 8 of 10.
    EXPECT_EQ(lpr::BoxOf(selected.items[0]), (PlateRECT{2, 5, 13, 22}));
    EXPECT_EQ(selected.items[1].label, 3);

    // Pieces that overlap less: the one further right stands for the character.
    blobs[1] = {9, 15, 17, 22, 2, 0};
    selected.count = 0;
    for (int32_t i = 2; i < 4; ++i)
        lpr::InsertKeptBlob(&selected, selected.count, blobs[static_cast<std::size_t>(i)]);
    lpr::RecoverFirstChar(blobs.data(), 4, &selected);
    ASSERT_EQ(selected.count, 3);
    EXPECT_EQ(lpr::BoxOf(selected.items[0]), (PlateRECT{9, 15, 17, 22}));
}

TEST(CharLine, AFullListRefusesInsertions) {
    std::vector<Kept_Blob> room(2);
    lpr::Kept_Blob_List list{room.data(), 0, 2};
    const Kept_Blob blob{1, 1, 5, 5, 1, 0};
    EXPECT_TRUE(lpr::InsertKeptBlob(&list, 0, blob));
    EXPECT_TRUE(lpr::InsertKeptBlob(&list, 0, blob));
    // The list is already at its capacity of 2, so insertion fails and the count is unchanged.
    EXPECT_FALSE(lpr::InsertKeptBlob(&list, 1, blob));
    EXPECT_EQ(list.count, 2);
}

TEST(GrowCharBoxes, OnePixelEverySideWithinTheImage) {
    PlateRECT boxes[] = {{0, 0, 9, 19}, {5, 3, 29, 9}};
    // Boxes are grown one pixel on every side, then clamped to columns 0 to 29 and rows 0 to 19.
    // That is why the first box keeps left 0, top 0 and bottom 19, and the second keeps right 29.
    lpr::GrowCharBoxes(boxes, 2, 30, 20);
    EXPECT_EQ(boxes[0], (PlateRECT{0, 0, 10, 19}));
    EXPECT_EQ(boxes[1], (PlateRECT{4, 2, 29, 10}));
}

} // namespace
} // namespace kestrune::test
