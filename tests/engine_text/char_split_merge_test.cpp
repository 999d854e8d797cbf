// Splitting wide blobs, dropping far too wide ones and filling character-wide gaps, measured
// in median character widths (10 pixels here).
#include "engine/char_split_merge.h"

#include <gtest/gtest.h>

#include <vector>

#include "text_stage_fixture.h"

namespace kestrune::test {
namespace {

using lpr::Kept_Blob;
using lpr::PlateRECT;

constexpr int32_t kMedianWidth = 10;

struct RepairCase {
    const char *what;
    std::vector<Kept_Blob> in;
    std::vector<PlateRECT> out;
};

class SplitMergeTest : public TextStageTest {
protected:
    // Runs the repairs on records (all character-like) and returns their boxes.
    std::vector<PlateRECT> repair(std::vector<Kept_Blob> records) {
        // Fifty spare slots give the splits and gap fills room for the boxes they add.
        std::vector<Kept_Blob> room(records.size() + 50);
        std::copy(records.begin(), records.end(), room.begin());
        lpr::Kept_Blob_List list{room.data(), static_cast<int32_t>(records.size()),
                                 static_cast<int32_t>(room.size())};
        std::vector<uint8_t> flags(room.size(), 0);
        // Records whose top lies above row 30 are flagged character-like. box(30, 39, 40, 50)
        // starts at row 40 and so is not, which is the out-of-band case.
        for (std::size_t i = 0; i < records.size(); ++i)
            flags[i] = records[i].top < 30 ? 1 : 0;
        lpr::SplitMergeCharBlobs(&list, kMedianWidth, flags.data(), &settings());
        std::vector<PlateRECT> boxes;
        for (int32_t i = 0; i < list.count; ++i)
            boxes.push_back(lpr::BoxOf(list.items[i]));
        EXPECT_TRUE(arenaBack());
        return boxes;
    }
    // By default a box covers rows 5 to 25, which is 21 rows, the height of the line.
    static Kept_Blob box(int16_t left, int16_t right, int16_t top = 5, int16_t bottom = 25) {
        return {left, top, right, bottom, 0, 0};
    }
};

TEST_F(SplitMergeTest, AWideBlobAtTheLineStartIsSplitAtItsWeakestColumn) {
    setCrop(80, 60, lpr::kPlateColourBlue);
    // Together these form one blob of columns 10 to 29, 20 columns wide, joined through the single
    // pixel at (19, 15).
    setBits({10, 5, 18, 25}); // two characters joined by one pixel in column 19
    setBits({19, 15, 19, 15});
    setBits({20, 5, 29, 25});
    setBits({32, 5, 41, 25});
    setBits({44, 5, 53, 25});
    ASSERT_EQ(lpr::LabelCharBlobs(11, &settings()), 0);
    // All three blobs are 21 rows high, which sizeRef 11 keeps; the joined pair counts as one
    // blob.
    ASSERT_EQ(pipeline().keptBlobCount, 3);
    const auto *kept = static_cast<const Kept_Blob *>(pipeline().keptBoxes);
    const std::vector<PlateRECT> boxes = repair({kept[0], kept[1], kept[2]});
    ASSERT_EQ(boxes.size(), 4u);
    // Column 19, where the split falls, belongs to neither half.
    EXPECT_EQ(boxes[0], (PlateRECT{10, 5, 18, 25}));
    EXPECT_EQ(boxes[1], (PlateRECT{20, 5, 29, 25}));
    EXPECT_EQ(boxes[2], (PlateRECT{32, 5, 41, 25}));
}

TEST_F(SplitMergeTest, WideBoxesAreSplitStretchedOrDropped) {
    setCrop(120, 60, lpr::kPlateColourBlue);
    const RepairCase cases[] = {
        {"2.0 median widths between close neighbours: stretched between them",
         {box(2, 14), box(12, 31), box(30, 39)},
         {{2, 5, 14, 25}, {14, 5, 30, 25}, {30, 5, 39, 25}}},
        // A wide box between neighbours is split when they stand more than 2 median widths
        // apart (the box is a joined pair), stretched between them otherwise.
        {"neighbours exactly 2 median widths apart: stretched",
         {box(0, 8), box(10, 27), box(28, 37)},
         {{0, 5, 8, 25}, {8, 5, 28, 25}, {28, 5, 37, 25}}},
        {"neighbours 2.1 median widths apart: split in the window's first column",
         {box(0, 8), box(10, 27), box(29, 38)},
         {{0, 5, 8, 25}, {10, 5, 14, 25}, {16, 5, 27, 25}, {29, 5, 38, 25}}},
        {"neighbours 2.5 median widths apart: split",
         {box(0, 8), box(10, 27), box(33, 42)},
         {{0, 5, 8, 25}, {10, 5, 14, 25}, {16, 5, 27, 25}, {33, 5, 42, 25}}},
        {"4.1 median widths at the start: split (no pixels: the window's first column)",
         {box(10, 50), box(60, 69)},
         {{10, 5, 26, 25}, {28, 5, 50, 25}, {60, 5, 69, 25}}},
        {"4.2 median widths: dropped", {box(10, 51), box(60, 69)}, {{60, 5, 69, 25}}},
        {"outside the character band: dropped",
         {box(10, 19), box(30, 39, 40, 50), box(60, 69)},
         {{10, 5, 19, 25}, {60, 5, 69, 25}}},
    };
    // Spacing is measured from the left neighbour's right edge to the right neighbour's left edge:
    // for example, 29 - 8 = 21 pixels is 2.1 median widths. The column where a box is split goes
    // to neither piece, so box(10, 27) becomes 10 to 14 and 16 to 27. A width of 10 to 50 is 41
    // pixels and is still split, while 10 to 51 is 42 pixels and is dropped.
    for (const RepairCase &c : cases) {
        EXPECT_EQ(repair(c.in), c.out) << c.what;
    }
}

TEST_F(SplitMergeTest, CharacterWideGapsAreFilled) {
    setCrop(120, 60, lpr::kPlateColourBlue);
    const RepairCase cases[] = {
        {"a gap of 1.5 median widths: one box",
         {box(10, 19), box(35, 44)},
         {{10, 5, 19, 25}, {20, 5, 34, 25}, {35, 5, 44, 25}}},
        {"a gap of exactly 2 median widths: one box",
         {box(10, 19), box(40, 49)},
         {{10, 5, 19, 25}, {20, 5, 39, 25}, {40, 5, 49, 25}}},
        {"a gap of 2.1 median widths: two boxes",
         {box(10, 19), box(41, 50)},
         {{10, 5, 19, 25}, {20, 5, 26, 25}, {28, 5, 40, 25}, {41, 5, 50, 25}}},
        {"a gap of 2.4 median widths: two boxes, split in the window's first column",
         {box(10, 19), box(44, 53)},
         {{10, 5, 19, 25}, {20, 5, 27, 25}, {29, 5, 43, 25}, {44, 5, 53, 25}}},
        {"a gap of 2.7 median widths: nothing",
         {box(10, 19), box(47, 56)},
         {{10, 5, 19, 25}, {47, 5, 56, 25}}},
        {"a gap below one median width: nothing",
         {box(10, 19), box(29, 38)},
         {{10, 5, 19, 25}, {29, 5, 38, 25}}},
        {"a thin neighbour and a gap wider than half the height: nothing",
         {box(10, 19), box(35, 38)},
         {{10, 5, 19, 25}, {35, 5, 38, 25}}},
    };
    // A gap runs from the column after the left box to the column before the right one: box(10,
    // 19) and box(35, 44) leave 20 to 34, which is 15 pixels or 1.5 median widths. Gaps of 21 to
    // 24 pixels get two boxes with one column between them left out. A 27-pixel gap gets nothing.
    // So does a gap of 15 next to a 4-column neighbour, since 15 is more than half the 21-row
    // height.
    for (const RepairCase &c : cases) {
        EXPECT_EQ(repair(c.in), c.out) << c.what;
    }
}

} // namespace
} // namespace kestrune::test
