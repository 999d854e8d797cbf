/*
 * Table-driven checks of the text rules for phone numbers, length-limited passwords and car
 * plates, then of the text measurement helpers. Each case pairs UTF-8 text with the expected
 * answer, and a failing case prints its text.
 */
#include <gtest/gtest.h>

#include "platform/theme.h"
#include "ui/string_valid.h"

#include <QFontMetricsF>

#include <cmath>

namespace kestrune::test {
namespace {

struct CheckCase {
    const char *text;
    bool valid;
};

class PhoneNumberTest : public ::testing::TestWithParam<CheckCase> {};

// The cases admit only 11 ASCII digits with the prefixes listed; other prefixes, 10 or 12 digits,
// full-width digits, an empty string and surrounding whitespace all fail.
TEST_P(PhoneNumberTest, Matches) {
    EXPECT_EQ(isValidPhoneNum(QString::fromUtf8(GetParam().text)), GetParam().valid)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, PhoneNumberTest,
    ::testing::Values(CheckCase{"13812345678", true}, CheckCase{"14712345678", true},
                      CheckCase{"15012345678", true}, CheckCase{"17712345678", true},
                      CheckCase{"18912345678", true}, CheckCase{"15412345678", false},
                      CheckCase{"14812345678", false}, CheckCase{"12812345678", false},
                      CheckCase{"1381234567", false}, CheckCase{"138123456789", false},
                      // A comma is no digit.
                      CheckCase{"18,12345678", false},
                      // Digits of other scripts are not ASCII digits.
                      CheckCase{"138１２３４５６７８", false}, CheckCase{"", false},
                      CheckCase{" 13812345678", false}, CheckCase{"13812345678\n", false}));

// chinese admits CJK characters, firstNotDigit rejects a digit as the first character.
struct LengthCase {
    const char *text;
    bool chinese;
    bool firstNotDigit;
    bool valid;
};

class LengthCheckTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LengthCheckTest, Matches) {
    const LengthCase c = GetParam();
    // Bounds fixed at 6 and 18: "abc12" (5) and a 19-character string fail, 6 and 18 pass; spaces,
    // hyphens and, without chinese, CJK characters fail, while a leading underscore passes.
    EXPECT_EQ(isValidWithMinLenth(QString::fromUtf8(c.text), 6, 18, c.chinese, c.firstNotDigit),
              c.valid)
        << c.text;
}

// With both flags, six CJK characters fail but a letter followed by five CJK characters passes.
INSTANTIATE_TEST_SUITE_P(Passwords, LengthCheckTest,
                         ::testing::Values(LengthCase{"abc123", false, false, true},
                                           LengthCase{"abcdefghij12345678", false, false, true},
                                           LengthCase{"abc12", false, false, false},
                                           LengthCase{"abcdefghij123456789", false, false, false},
                                           LengthCase{"abc 123", false, false, false},
                                           LengthCase{"abc-123", false, false, false},
                                           LengthCase{"abc一23", false, false, false},
                                           LengthCase{"1abcde", false, true, false},
                                           LengthCase{"_abcde", false, true, true},
                                           LengthCase{"a1234", false, true, false},
                                           LengthCase{"abcdefghij12345678", false, true, true},
                                           LengthCase{"abcdefghij123456789", false, true, false},
                                           LengthCase{"一二三四五六", true, false, true},
                                           LengthCase{"一二三四五六", true, true, false},
                                           LengthCase{"a二三四五六", true, true, true},
                                           // U+9FA6 lies just past the admitted range.
                                           LengthCase{"一二三四五\u9FA6", true, false, false}));

class PlateNumberTest : public ::testing::TestWithParam<CheckCase> {};

// Passing cases are six characters starting with a letter, underscore allowed; a leading digit,
// five or seven characters, a hyphen or an empty string fail.
TEST_P(PlateNumberTest, Matches) {
    EXPECT_EQ(isValidCarNo(QString::fromUtf8(GetParam().text)), GetParam().valid)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Plates, PlateNumberTest,
                         ::testing::Values(CheckCase{"A12345", true}, CheckCase{"ab_9Z0", true},
                                           CheckCase{"1A2345", false}, CheckCase{"A1234", false},
                                           CheckCase{"A123456", false}, CheckCase{"A1234-", false},
                                           CheckCase{"", false}));

TEST(TextMeasurement, EmptyTextMeasuresNothing) {
    const QFont font = systemFont(17);
    // Empty text gives zero whatever the bounds.
    EXPECT_EQ(getSizeWithFont(QString(), font, QSizeF(100, 100)), QSizeF(0, 0));
    EXPECT_EQ(getWidthWithFont(QString(), font, 20), 0);
    EXPECT_EQ(getHeightWithFont(QString(), font, 100), 0);
}

TEST(TextMeasurement, OneLineIsItsWidthRoundedUp) {
    const QFont font = systemFont(17);
    const QString text = QStringLiteral("采集地址: abc");
    // A natural advance of 97.3 must give a whole width between 97 and 99.
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    const qreal width = getWidthWithFont(text, font, 20);
    EXPECT_EQ(width, std::ceil(width));
    EXPECT_GE(width, std::floor(natural));
    EXPECT_LE(width, std::ceil(natural) + 1);
    // The height bound caps the height.
    EXPECT_LE(getSizeWithFont(text, font, QSizeF(1000, 5)).height(), 5);
}

TEST(TextMeasurement, WrappedTextMeasuresAllItsLines) {
    const QFont font = systemFont(17);
    const QString word = QStringLiteral("道路 ");
    const QString text = word.repeated(40);
    const qreal lineHeight = QFontMetricsF(font).lineSpacing();
    const qreal height = getHeightWithFont(text, font, 100);
    EXPECT_GE(height, 5 * lineHeight);
    EXPECT_LE(getSizeWithFont(text, font, QSizeF(100, 1e6)).width(), 100);
    // One short line measures one line spacing rounded up, within 2 px.
    EXPECT_NEAR(getHeightWithFont(QStringLiteral("x"), font, 100), std::ceil(lineHeight), 2);
}

} // namespace
} // namespace kestrune::test
