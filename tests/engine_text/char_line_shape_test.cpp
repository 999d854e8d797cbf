// The character line's repairs measured against its medians (width 10, height 20, centre
// row 15 unless a case says otherwise): which boxes are character-like, how short and
// narrow boxes are shaped, when fitted boxes overlap too much, and the text width.
#include "engine/char_segmentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "text_stage_fixture.h"

namespace kestrune::test {
namespace {

using lpr::Kept_Blob;
using lpr::Line_Medians;
using lpr::PlateRECT;

constexpr Line_Medians kMedians{10, 20, 15};

Kept_Blob Box(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    return {left, top, right, bottom, 0, 0};
}

lpr::Kept_Blob_List List(std::vector<Kept_Blob> *boxes) {
    return {boxes->data(), static_cast<int32_t>(boxes->size()),
            static_cast<int32_t>(boxes->size())};
}

TEST(FlagCharLike, HeightCentreAndWidthWithinAFifth) {
    struct Case {
        const char *what;
        Line_Medians medians;
        Kept_Blob box;
        bool flagged;
    };
    const Case cases[] = {
        {"the median box", kMedians, Box(0, 5, 10, 25), true},
        // Height 17 of median 20: 5 x 3 = 15 is below 17.
        {"3 rows lower", kMedians, Box(0, 7, 10, 24), true},
        // Height 24: 5 x 4 = 20 is not below the median 20.
        {"4 rows taller", kMedians, Box(0, 3, 10, 27), false},
        // Height 17 with its centre 3 rows off: 15 is below 17.
        {"centre 3 rows off", kMedians, Box(0, 10, 10, 27), true},
        // Height 20 with its centre 4 rows off: 20 is not below 20.
        {"centre 4 rows off", kMedians, Box(0, 9, 10, 29), false},
        {"one column wider", kMedians, Box(0, 5, 11, 25), true},
        // Two columns wider: 5 x 2 = 10 is not below the median width 10.
        {"two columns wider", kMedians, Box(0, 5, 12, 25), false},
        // Median width 12: two columns wider gives 10, below 12.
        {"two columns wider than 12", {12, 20, 15}, Box(0, 5, 14, 25), true},
        {"narrower by far", kMedians, Box(0, 5, 2, 25), true},
    };
    for (const Case &c : cases) {
        std::vector<Kept_Blob> boxes{c.box};
        uint8_t flags[1] = {7};
        EXPECT_EQ(lpr::FlagCharLike(List(&boxes), c.medians, flags), c.flagged) << c.what;
        EXPECT_EQ(flags[0] != 0, c.flagged) << c.what;
    }
}

TEST(ShapeBoxes, ShortBoxesReachTheLineAndNarrowOnesGetTheMedianWidth) {
    struct Case {
        const char *what;
        bool white;
        int32_t at; // index of the box that differs in a line of seven
        Kept_Blob box;
        Kept_Blob shaped;
    };
    const Case cases[] = {
        // Line rows 5 .. 25. A box of 15 rows is below 0.8 x 20 = 16.
        {"15 rows high: stretched", false, 3, Box(40, 8, 49, 22), Box(40, 5, 49, 25)},
        {"16 rows high: kept", false, 3, Box(40, 8, 49, 23), Box(40, 8, 49, 23)},
        // 2 x 4 is below the median width 10: centred on column 42, 10 columns wide.
        {"4 columns wide: widened", false, 3, Box(40, 5, 44, 25), Box(38, 5, 47, 25)},
        {"5 columns wide: kept", false, 3, Box(40, 5, 45, 25), Box(40, 5, 45, 25)},
        {"narrow first box of a blue plate: widened", false, 0, Box(4, 5, 8, 25),
         Box(2, 5, 11, 25)},
        // A white plate widens only its last five boxes: indexes 2 to 6 of seven.
        {"narrow third box of a white plate: widened", true, 2, Box(28, 5, 32, 25),
         Box(26, 5, 35, 25)},
        {"narrow second box of a white plate: kept", true, 1, Box(16, 5, 20, 25),
         Box(16, 5, 20, 25)},
    };
    for (const Case &c : cases) {
        std::vector<Kept_Blob> line;
        for (int16_t i = 0; i < 7; ++i)
            line.push_back(
                Box(static_cast<int16_t>(12 * i + 4), 5, static_cast<int16_t>(12 * i + 13), 25));
        line[static_cast<size_t>(c.at)] = c.box;
        lpr::Kept_Blob_List list = List(&line);
        lpr::ShapeBoxes(&list, kMedians, 100, 40, c.white);
        EXPECT_EQ(lpr::BoxOf(line[static_cast<size_t>(c.at)]), lpr::BoxOf(c.shaped)) << c.what;
    }
}

TEST(BoxesOverlapTooMuch, HalfABoxOfOverlapSpoilsTheFit) {
    struct Case {
        const char *what;
        std::vector<PlateRECT> boxes;
        bool tooMuch;
    };
    const Case cases[] = {
        // Boxes 10 wide overlapping by 5 columns: twice the overlap is not above 10.
        {"overlap of 5", {{0, 0, 10, 20}, {5, 0, 15, 20}}, false},
        {"overlap of 6", {{0, 0, 10, 20}, {4, 0, 14, 20}}, true},
        {"apart", {{0, 0, 10, 20}, {12, 0, 22, 20}, {24, 0, 34, 20}}, false},
        {"a later pair", {{0, 0, 10, 20}, {12, 0, 22, 20}, {14, 0, 24, 20}}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lpr::BoxesOverlapTooMuch(c.boxes.data(), static_cast<int32_t>(c.boxes.size())),
                  c.tooMuch)
            << c.what;
    }
}

TEST(TextWidth, FromTheFirstBoxOfTheLowerRow) {
    // Boxes start at 10, 20, 30, ... and are 8 wide.
    std::vector<PlateRECT> boxes;
    for (int16_t i = 0; i < 10; ++i)
        boxes.push_back(
            {static_cast<int16_t>(10 + 10 * i), 0, static_cast<int16_t>(18 + 10 * i), 20});
    EXPECT_EQ(lpr::TextWidth(boxes.data(), 7, false, 0), 78 - 10);
    EXPECT_EQ(lpr::TextWidth(boxes.data(), 7, true, 5), 78 - 30) << "two upper boxes first";
    EXPECT_EQ(lpr::TextWidth(boxes.data(), 8, true, 2), 88 - 30);
    EXPECT_EQ(lpr::TextWidth(boxes.data(), 8, true, 7), 88 - 40) << "three upper boxes first";
}

} // namespace
} // namespace kestrune::test
