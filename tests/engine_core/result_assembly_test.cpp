/*
 * Tests the C interface's result assembly, each test a table of cases run in a loop.
 * ConvertResultText turns GBK plate text into UTF-8 within LPR_Result's 20-byte text field, and
 * ExpandResultRect widens a plate box inside the image. Three code maps translate plate type,
 * vehicle colour and direction. AssembleResults copies Plate_Record entries into the caller's
 * LPR_Result slots through all of these. Every failure is tagged with its case's name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/records.h"
#include "engine/result_assembly.h"
#include "tests/support/plate_text_table.h"

namespace lpr {
namespace {

// GBK bytes of the characters the cases use.
#define GBK_JING "\xBE\xA9"        // 京
#define GBK_YUE "\xD4\xC1"         // 粤
#define GBK_GANG "\xB8\xDB"        // 港
#define GBK_POLICE "\xBE\xAF"      // 警
#define GBK_FIRE "\xCF\xFB"        // 消
#define GBK_YU "\xD3\xE5"          // 渝
#define GBK_LEARNER "\xD1\xA7"     // 学
#define GBK_NOT_A_CLASS "\xB0\xA1" // 啊, no class of the engine

// No terminator is copied; the zeroed result supplies it, and the cases keep text at 19 bytes or
// fewer so a zero byte always follows.
LPR_Result ResultWithText(const std::string &text) {
    LPR_Result result{};
    std::memcpy(result.text, text.data(), text.size());
    return result;
}

// Builds a blue plate on a red-and-black vehicle with its box starting at (left, 200). The text is
// cut at 16 bytes with no terminator, which the 15-byte copy test relies on.
Plate_Record Record(const std::string &text, int32_t score, int32_t left) {
    Plate_Record r{};
    std::memcpy(r.text, text.data(), text.size() < 16 ? text.size() : 16);
    r.colourClass = kPlateColourBlue;
    r.plateType = kPlateTypeBlue;
    r.score = score;
    r.left = left;
    r.top = 200;
    r.right = left + 139;
    r.bottom = 243;
    r.vehicleColour1 = kVehicleColourRed;
    r.vehicleColour2 = kVehicleColourBlack;
    return r;
}

TEST(ConvertResultText, EveryCharacterBecomesUtf8OrTheTextIsEmptied) {
    struct Case {
        const char *name;
        std::string gbk;
        int32_t plateType;
        std::string expected;
    };
    // A GBK Chinese character takes 2 bytes and becomes 3 in UTF-8, and the 20-byte field needs a
    // terminator. So 京 plus 16 letters is 3 + 16 = 19 bytes and fits, but plus 17 letters is 20
    // and the text is emptied. Six Chinese characters give 18 bytes; seven give 21. On type 5, a
    // final 消 becomes 警 only in a 7-character text. Any unknown class, lone lead byte or 0x80 also
    // empties the text.
    const Case cases[] = {
        {"ordinary plate", GBK_JING "A12345", 1, "京A12345"},
        {"armed police keeps W J", "WJ" GBK_JING "12345", 6, "WJ京12345"},
        {"police plate", GBK_JING "A1234" GBK_POLICE, 5, "京A1234警"},
        {"a police plate read ending in 消 still ends in 警", GBK_JING "A1234" GBK_FIRE, 5,
         "京A1234警"},
        {"a police plate read ending in a digit keeps it", GBK_JING "A12345", 5, "京A12345"},
        {"a police text of another length keeps its characters", GBK_JING "A123" GBK_FIRE, 5,
         "京A123消"},
        {"港 first", GBK_GANG "A12345", 1, "港A12345"},
        {"粤Z plate ending in 港", GBK_YUE "Z1234" GBK_GANG, 8, "粤Z1234港"},
        {"学 plate", GBK_YU "B3587" GBK_LEARNER, 3, "渝B3587学"},
        {"province first on an armed police type", GBK_JING "J12345", 6, "京J12345"},
        {"two-byte character the engine cannot read", GBK_JING "A1234" GBK_NOT_A_CLASS, 1, ""},
        {"lone lead byte at the end", GBK_JING "A12345\xB8", 1, ""},
        {"byte 0x80",
         GBK_JING "A\x80"
                  "12345",
         1, ""},
        {"18 bytes still fit", GBK_JING "ABCDEFGHIJKLMNOP", 1, "京ABCDEFGHIJKLMNOP"},
        {"19 bytes would not fit", GBK_JING "ABCDEFGHIJKLMNOPQ", 1, ""},
        {"seven Chinese characters would not fit",
         GBK_JING GBK_JING GBK_JING GBK_JING GBK_JING GBK_JING GBK_JING, 1, ""},
        {"six fit", GBK_JING GBK_JING GBK_JING GBK_JING GBK_JING GBK_JING, 1, "京京京京京京"},
        {"empty text", "", 1, ""},
    };
    for (const Case &c : cases) {
        LPR_Result result = ResultWithText(c.gbk);
        ConvertResultText(&result, c.plateType);
        EXPECT_EQ(std::string(result.text), c.expected) << c.name;
        // Byte 19 must be zero in every case, including the 19-byte result that fills every other
        // byte.
        EXPECT_EQ(result.text[19], 0) << c.name;
    }
}

TEST(ConvertResultText, AnUnterminatedFieldIsEmptied) {
    LPR_Result result{};
    // With no zero byte among its 20, the field is cleared to all zeros.
    std::memset(result.text, 'A', sizeof(result.text));
    ConvertResultText(&result, 1);
    EXPECT_EQ(std::string(result.text, sizeof(result.text)), std::string(20, '\0'));
}

// Through the C interface's result assembly: every Chinese class of the engine, in every
// position a layout gives it, reaches the caller as UTF-8.
TEST(AssembleResults, EveryChineseClassInEveryPositionIsUtf8) {
    // Each shared case supplies GBK text, a plate type and the expected UTF-8. The record takes
    // the case's plate type, and assembly runs in the non-tracking mode (0) on a 1000 x 750 RGB
    // image.
    for (const kestrune::test::Plate_Text_Case &c :
         kestrune::test::EveryChineseClassInEveryPosition()) {
        Plate_Record records[1] = {Record(c.gbk, 70, 100)};
        records[0].plateType = c.plateType;
        LPR_Result results[1]{};
        ASSERT_EQ(AssembleResults(records, 1, 4, 0, 1000, 750, kPixelLayoutRGB, results), 1);
        EXPECT_EQ(std::string(results[0].text), c.utf8) << c.name;
    }
}

// 京A12345 is 2 + 6 = 8 bytes in GBK and 3 + 6 = 9 in UTF-8, each plus a terminator. The police
// text has a second Chinese character: 3 + 5 + 3 = 11 plus the terminator.
TEST(ConvertResultText, LengthsWithTheirTerminator) {
    LPR_Result plate = ResultWithText(GBK_JING "A12345");
    EXPECT_EQ(std::strlen(plate.text) + 1, 9u);
    ConvertResultText(&plate, 1);
    EXPECT_EQ(std::strlen(plate.text) + 1, 10u);

    LPR_Result police = ResultWithText(GBK_JING "A1234" GBK_POLICE);
    ConvertResultText(&police, 5);
    EXPECT_EQ(std::strlen(police.text) + 1, 12u);
}

TEST(ExpandResultRect, WidensWithinTheImage) {
    struct Case {
        const char *name;
        VX_RECT rect;
        int32_t plateType;
        VX_RECT expected;
    };
    // On a one-row plate the horizontal growth is width x 31 / 818, truncated. The 139-wide box
    // grows by 5 on each side, and a 97-wide box by 3, so 997 + 3 = 1000 reaches the image width
    // and that right edge is left as it was. A 96-wide box ends at 996 + 3 = 999 and grows. Left
    // and top clamp to 0, while a right or bottom that would reach the border stays unchanged.
    const Case cases[] = {
        {"one-row plate", {100, 200, 239, 243}, 1, {95, 188, 244, 255}},
        {"two-row plate", {100, 200, 239, 237}, 4, {90, 197, 249, 240}},
        {"right edge that would reach the border stays",
         {900, 200, 997, 243},
         1,
         {897, 188, 997, 255}},
        {"right edge one short of the border grows", {900, 200, 996, 243}, 1, {897, 188, 999, 255}},
        {"bottom edge at the border stays", {100, 700, 239, 740}, 1, {95, 689, 244, 740}},
        {"left and top stop at 0", {2, 5, 141, 48}, 1, {0, 0, 146, 60}},
        // 686 x 31 / 818 = 25.998 and 713 x 31 / 818 = 27.02: truncated to 25 and 27.
        {"686 wide widens by 25", {100, 200, 785, 243}, 1, {75, 188, 810, 255}},
        {"713 wide widens by 27", {100, 200, 812, 243}, 1, {73, 188, 839, 255}},
    };
    for (const Case &c : cases) {
        VX_RECT rect = c.rect;
        // The height comes before the width here: 750, then 1000, which bounds the right edges.
        ExpandResultRect(750, 1000, &rect, c.plateType);
        EXPECT_EQ(rect.left, c.expected.left) << c.name;
        EXPECT_EQ(rect.top, c.expected.top) << c.name;
        EXPECT_EQ(rect.right, c.expected.right) << c.name;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.name;
    }
}

TEST(ResultCodes, PlateTypeVehicleColourAndDirectionMaps) {
    struct TypeCase {
        int32_t internalType;
        int32_t colourClass;
        int32_t expected;
    };
    // For internal type 0 the result depends on the colour class: 0, 1 and 2 give 0, 1 and 3,
    // while 3 to 5 give 0. Types 1 to 6 keep their number in these cases. Type 7 becomes 8, types
    // 8 and 9 become 7, 10 and 11 become 8, and -1 gives 0.
    const TypeCase types[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 2, 3}, {0, 3, 0},  {0, 4, 0},  {0, 5, 0},
        {1, 2, 1}, {2, 1, 2}, {3, 0, 3}, {4, 2, 4},  {5, 1, 5},  {6, 3, 6},
        {7, 3, 8}, {8, 3, 7}, {9, 3, 7}, {10, 0, 8}, {11, 1, 8}, {-1, 1, 0},
    };
    for (const TypeCase &c : types) {
        EXPECT_EQ(ResultPlateType(c.internalType, c.colourClass), c.expected)
            << c.internalType << "/" << c.colourClass;
    }
    // Pairs of engine colour and result code. Colours 0 to 3 rotate to 1, 2, 3 and 0, and 4 to 6
    // keep their numbers. Colour 8 gives 7, while 7, 9 and anything out of range (-1, 100) give 0.
    const int32_t colours[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 4},  {5, 5},
                                  {6, 6}, {7, 0}, {8, 7}, {9, 0}, {-1, 0}, {100, 0}};
    for (const auto &c : colours)
        EXPECT_EQ(ResultVehicleColour(c[0]), c[1]) << c[0];
    // Direction 4 maps to 0 and 3 to 1; 0 gives -1.
    EXPECT_EQ(ResultDirection(4), 0);
    EXPECT_EQ(ResultDirection(3), 1);
    EXPECT_EQ(ResultDirection(0), -1);
}

TEST(AssembleResults, CapsAtMaxPlates) {
    struct Case {
        int32_t found;
        int32_t maxPlates;
        int32_t expected;
    };
    // When more plates are found than maxPlates allows, only maxPlates results are written. The
    // results vector has 8 slots, so reading index expected stays in bounds even when 4 are
    // written.
    const Case cases[] = {{4, 4, 4}, {6, 4, 4}, {3, 4, 3}, {5, 1, 1}};
    for (const Case &c : cases) {
        std::vector<Plate_Record> records(20);
        for (int32_t i = 0; i < c.found; ++i)
            records[i] = Record(GBK_JING "A1234" + std::to_string(i), 50 + i, 100 * i);
        std::vector<LPR_Result> results(8);
        EXPECT_EQ(AssembleResults(records.data(), c.found, c.maxPlates, 0, 1000, 750,
                                  kPixelLayoutRGB, results.data()),
                  c.expected);
        // The last written slot holds the text of the record at the same index, so the records
        // keep their order.
        EXPECT_EQ(std::string(results[c.expected - 1].text),
                  "京A1234" + std::to_string(c.expected - 1));
        EXPECT_EQ(results[c.expected].text[0], 0); // nothing written beyond
    }
}

// Record 0 has type 0 on a yellow plate and a score of 87. The score is reported as 87 / 100, and
// the box is widened as in the one-row case above. The text is pre-filled with 'x' so the check on
// byte 19 proves the whole field is rewritten.
TEST(AssembleResults, FillsEveryFieldOfARecord) {
    Plate_Record records[2] = {Record(GBK_JING "A12345", 87, 100), Record("", 0, 0)};
    records[0].plateType = kPlateTypeNone;
    records[0].colourClass = kPlateColourYellow;
    LPR_Result results[2]{};
    std::memset(results[0].text, 'x', sizeof(results[0].text));
    ASSERT_EQ(AssembleResults(records, 1, 4, 0, 1000, 750, kPixelLayoutRGB, results), 1);
    const LPR_Result &r = results[0];
    EXPECT_STREQ(r.text, "京A12345");
    EXPECT_EQ(r.text[19], 0);
    EXPECT_EQ(r.plateType, 3); // type 0 on a yellow plate
    EXPECT_FLOAT_EQ(r.confidence, 0.87f);
    EXPECT_EQ(r.left, 95);
    EXPECT_EQ(r.top, 188);
    EXPECT_EQ(r.right, 244);
    EXPECT_EQ(r.bottom, 255);
    EXPECT_EQ(r.vehicleColour1, 4);
    EXPECT_EQ(r.vehicleColour2, 7);
}

TEST(AssembleResults, RecordTextIsCopiedAtMost15Bytes) {
    // Record copies all 16 letters with no terminator; the result keeps the first 15 and ends the
    // string after them.
    Plate_Record records[1] = {Record("ABCDEFGHIJKLMNOP", 50, 100)}; // no terminator
    LPR_Result results[1]{};
    AssembleResults(records, 1, 4, 0, 1000, 750, kPixelLayoutRGB, results);
    EXPECT_STREQ(results[0].text, "ABCDEFGHIJKLMNO");
}

TEST(AssembleResults, NoPlateWritesOnlyTheVehicleColoursOfTheFirstResult) {
    Plate_Record records[1] = {Plate_Record{}};
    records[0].vehicleColour1 = kVehicleColourBlue;
    records[0].vehicleColour2 = kVehicleColourGrey;
    LPR_Result results[2];
    // The 0x5A fill shows that, with zero plates, only the first slot's two vehicle colours
    // change: blue gives 6 and grey 2. Every other byte, including the whole second slot, is left
    // as it was.
    std::memset(results, 0x5A, sizeof(results));
    LPR_Result untouched;
    std::memset(&untouched, 0x5A, sizeof(untouched));
    EXPECT_EQ(AssembleResults(records, 0, 4, 0, 1000, 750, kPixelLayoutRGB, results), 0);
    EXPECT_EQ(results[0].vehicleColour1, 6);
    EXPECT_EQ(results[0].vehicleColour2, 2);
    EXPECT_EQ(std::memcmp(results[0].text, untouched.text, sizeof(untouched.text)), 0);
    EXPECT_EQ(results[0].left, untouched.left);
    EXPECT_EQ(std::memcmp(&results[1], &untouched, sizeof(untouched)), 0);
}

TEST(AssembleResults, TrackingModeReportsOneRecordWithItsFrameAndTime) {
    const int32_t width = 4;
    const int32_t height = 2;
    // A 4 x 2 RGB frame is 24 bytes numbered 1 to 24, so a copied zero cannot pass for a pixel.
    std::vector<uint8_t> frame(width * height * 3);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i + 1);
    Plate_Record records[2] = {Record(GBK_JING "A12345", 60, 0), Record("B", 70, 2)};
    records[0].right = 3;
    records[0].bottom = 1;
    records[0].top = 0;
    records[0].frame = frame.data();
    records[0].direction = kDirectionUp;
    records[0].year = 2026;
    records[0].month = 12;
    records[0].millisecond = 999;
    // One extra zero byte after the 24 shows that the copy into the caller's frameBuffer stops at
    // the frame's size.
    std::vector<uint8_t> copy(frame.size() + 1, 0);
    LPR_Result results[2]{};
    results[0].frameBuffer = copy.data();
    // In tracking mode (1) only one of the two records is reported. It carries its direction (up
    // gives 1) and its date and time fields, and the second slot stays empty.
    EXPECT_EQ(AssembleResults(records, 2, 4, 1, width, height, kPixelLayoutRGB, results), 1);
    EXPECT_EQ(std::memcmp(copy.data(), frame.data(), frame.size()), 0);
    EXPECT_EQ(copy.back(), 0);
    EXPECT_EQ(results[0].direction, 1);
    EXPECT_EQ(results[0].year, 2026);
    EXPECT_EQ(results[0].month, 12);
    EXPECT_EQ(results[0].millisecond, 999);
    EXPECT_EQ(results[1].text[0], 0);
    // A planar frame is only width x height x 2 bytes: no more is read.
    EXPECT_EQ(FrameBytes(width, height, kPixelLayoutYUV), 16);
    EXPECT_EQ(FrameBytes(5, 2, kPixelLayoutYUV), 18);
    // A BGR frame takes three bytes per pixel: 2999 x 2999 x 3 = 26,982,003.
    EXPECT_EQ(FrameBytes(2999, 2999, kPixelLayoutBGR), int64_t{2999} * 2999 * 3);
}

} // namespace
} // namespace lpr
