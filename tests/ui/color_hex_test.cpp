/*
 * A parameterised test feeds hex texts to colorWithHexString and compares each channel. The cases
 * cover the accepted prefixes, letter case and surrounding whitespace, and they check that
 * rejected texts come back as fully transparent black. A second test samples randomColor
 * repeatedly for its range.
 */
#include <gtest/gtest.h>

#include "ui/color_hex.h"

namespace kestrune::test {
namespace {

struct HexCase {
    const char *text;
    int red, green, blue, alpha;
};

class ColorHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ColorHexTest, ParsesOrGivesClear) {
    const HexCase c = GetParam();
    const QColor color = colorWithHexString(QString::fromUtf8(c.text));
    EXPECT_EQ(color.red(), c.red) << c.text;
    EXPECT_EQ(color.green(), c.green) << c.text;
    EXPECT_EQ(color.blue(), c.blue) << c.text;
    EXPECT_EQ(color.alpha(), c.alpha) << c.text;
}

// "0X#" is accepted before the digits but "#0x" is not. Three, five and eight digits all give
// clear. In "1G0000" the non-hex digit does not reject the text: it reads as red 1 with the other
// channels 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorHexTest,
    ::testing::Values(HexCase{"#2aacff", 42, 172, 255, 255}, HexCase{"2AACFF", 42, 172, 255, 255},
                      HexCase{" \t0x2aacff\n", 42, 172, 255, 255},
                      HexCase{"0X#2aacff", 42, 172, 255, 255},
                      HexCase{"ededed", 237, 237, 237, 255},
                      HexCase{"0xdddddd", 221, 221, 221, 255}, HexCase{"1G0000", 1, 0, 0, 255},
                      HexCase{"#fff", 0, 0, 0, 0}, HexCase{"2aacf", 0, 0, 0, 0},
                      HexCase{"", 0, 0, 0, 0}, HexCase{"#2aacff00", 0, 0, 0, 0},
                      HexCase{"#0x2aacff", 0, 0, 0, 0}));

TEST(RandomColor, StaysBelowFullIntensityAndOpaque) {
    // Fifty draws, because one random colour proves little; every channel must stay at 254 or
    // below and alpha at 255.
    for (int i = 0; i < 50; ++i) {
        const QColor c = randomColor();
        EXPECT_LE(c.red(), 254);
        EXPECT_LE(c.green(), 254);
        EXPECT_LE(c.blue(), 254);
        EXPECT_EQ(c.alpha(), 255);
    }
}

} // namespace
} // namespace kestrune::test
