// The plate text rules from readings given as tables: no classifier involved.
#include "engine/plate_text_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/char_classes.h"
#include "engine/plate_text_reading.h"
#include "text_stage_fixture.h"

namespace kestrune::test {
namespace {

using lpr::Char_Code;
using lpr::PlateRECT;

// Finds a class by its name with a linear search of kCharClassNames and returns the matching entry
// of kCharClassCodes. An unknown name adds a non-fatal failure and returns 0, so the test goes on
// with code 0 instead of stopping.
uint16_t Code(const char *character) {
    for (int32_t c = 0; c < lpr::kCharClassCount; ++c)
        if (std::string(lpr::kCharClassNames[c]) == character)
            return lpr::kCharClassCodes[c];
    ADD_FAILURE() << "no class " << character;
    return 0;
}

// One character of a reading: its text, confidence and first candidates.
struct Read {
    const char *text;
    uint8_t confidence;
    // Candidates after the reading itself, best first; reading() puts the k-th of them in
    // candidate slot k + 1, behind the reading's own code in slot 0.
    std::vector<const char *> candidates = {};
};

// Runs ApplyPlateTextRules directly on readings built by hand. The settings, the ten boxes and the
// detail are kept across calls; apply() clears only the detail.
class TextRulesTest : public ::testing::Test {
protected:
    TextRulesTest() {
        // The cases below depend on this threshold: a 1 read at 56 is left out of the average, 55
        // enters it, and a mean of exactly 56 is accepted.
        m_settings.charConfidenceThreshold = 56;
        // Box i covers columns 10i .. 10i + 8 and rows 2 .. 20, so box 6 is {60, 2, 68, 20}.
        // AcceptedReadingFillsTheDetail checks these values in boxes[6][0] and boxes[6][3].
        for (int16_t i = 0; i < 10; ++i)
            m_boxes[i] = {static_cast<int16_t>(10 * i), 2, static_cast<int16_t>(10 * i + 8), 20};
    }

    // Each character gets its code and confidence, and slot 0 of its candidates repeats that code.
    // For {"消", 90, {"警", "边"}} the candidates are 消 警 边, so 警 stands at index 1.
    lpr::Plate_Reading reading(const std::vector<Read> &chars) {
        lpr::Plate_Reading r{};
        r.count = static_cast<int32_t>(chars.size());
        for (std::size_t i = 0; i < chars.size(); ++i) {
            r.codes[i] = {Code(chars[i].text), chars[i].confidence};
            r.candidates[i].codes[0] = r.codes[i].code;
            for (std::size_t k = 0; k < chars[i].candidates.size(); ++k)
                r.candidates[i].codes[k + 1] = Code(chars[i].candidates[k]);
        }
        return r;
    }

    // Applies the rules for a layout and colour class; true when accepted.
    bool apply(const lpr::Plate_Reading &r, int32_t layout, int32_t colourClass = 1) {
        // Clearing the detail keeps one case's result from reaching the next. The rules read
        // layout and colourClass and may rewrite colourClass, as TypesAndColourClassesByLayout
        // shows.
        m_detail = {};
        m_detail.layout = layout;
        m_detail.colourClass = colourClass;
        return lpr::ApplyPlateTextRules(r, m_boxes, m_settings, &m_detail);
    }

    // Turns the accepted codes back into class names; a code that CharClassOfCode cannot place
    // prints as "?", so a wrong rewrite shows up in the string.
    std::string text() const {
        std::string out;
        for (int32_t i = 0; i < m_detail.charCount; ++i) {
            const int32_t c = lpr::CharClassOfCode(m_detail.codes[i].code);
            out += c >= 0 ? lpr::kCharClassNames[c] : "?";
        }
        return out;
    }

    lpr::Engine_Settings m_settings{};
    lpr::Plate_Detail m_detail{};
    // Ten boxes cover the longest reading used here, eight characters.
    PlateRECT m_boxes[10];
};

// Every character gets the same confidence, 90 by default, and no extra candidates.
std::vector<Read> Plate(const std::vector<const char *> &chars, uint8_t confidence = 90) {
    std::vector<Read> out;
    for (const char *c : chars)
        out.push_back({c, confidence});
    return out;
}

TEST_F(TextRulesTest, AcceptedReadingFillsTheDetail) {
    ASSERT_TRUE(apply(reading(Plate({"京", "A", "1", "2", "3", "4", "5"})), 0));
    EXPECT_EQ(text(), "京A12345");
    EXPECT_EQ(m_detail.charCount, 7);
    EXPECT_FLOAT_EQ(m_detail.meanConfidence, 90.0f); // the 1 at 90 is left out
    EXPECT_FLOAT_EQ(m_detail.lowConfidenceMean, 90.0f);
    EXPECT_EQ(m_detail.plateType, lpr::kPlateTypeBlue);
    EXPECT_EQ(m_detail.boxes[6][0], 60);
    EXPECT_EQ(m_detail.boxes[6][3], 20);
    EXPECT_EQ(m_detail.confidences[2], 90);
}

TEST_F(TextRulesTest, OnesInTheAverage) {
    struct Case {
        std::vector<Read> chars;
        bool accepted;
        float mean;
    };
    const Case cases[] = {
        // Three 1s read well are left out: the others average 60.
        {{{"京", 60}, {"A", 60}, {"1", 90}, {"1", 90}, {"1", 90}, {"2", 60}, {"3", 60}}, true, 60},
        // Four 1s: mean 0.
        {{{"京", 90}, {"A", 90}, {"1", 90}, {"1", 90}, {"1", 90}, {"1", 90}, {"3", 90}}, false, 0},
        // A 1 read exactly at the threshold (56) is read well: left out.
        {{{"京", 60}, {"A", 60}, {"1", 56}, {"2", 60}, {"3", 60}, {"4", 60}, {"5", 60}}, true, 60},
        // One just below it enters the average.
        {{{"京", 60}, {"A", 60}, {"1", 55}, {"2", 60}, {"3", 60}, {"4", 60}, {"5", 60}},
         true,
         (6 * 60 + 55) / 7.0f},
        // A 1 below the threshold enters the average like any character.
        {{{"京", 60}, {"A", 60}, {"1", 40}, {"2", 60}, {"3", 60}, {"4", 60}, {"5", 60}},
         true,
         (6 * 60 + 40) / 7.0f},
        // Low readings: (50 + 6 * 57) / 7 = 56 is accepted, 55.9 is not.
        {{{"京", 50}, {"A", 57}, {"2", 57}, {"2", 57}, {"3", 57}, {"4", 57}, {"5", 57}}, true, 56},
        {{{"京", 49}, {"A", 57}, {"2", 57}, {"2", 57}, {"3", 57}, {"4", 57}, {"5", 57}}, false, 0},
    };
    // The expected mean goes into the failure message. meanConfidence is checked on rejected cases
    // too, where it must be 0.
    for (const Case &c : cases) {
        EXPECT_EQ(apply(reading(c.chars), 0), c.accepted) << c.mean;
        EXPECT_FLOAT_EQ(m_detail.meanConfidence, c.mean);
    }
}

// Two-row (layout 5) and W J (layout 3) plates average from their third character: the
// first two are read apart from the rest; a two-row plate gains 5.
TEST_F(TextRulesTest, AverageStartsAtTheThirdCharacterOfLayouts3And5) {
    struct Case {
        const char *what;
        int32_t layout;
        std::vector<Read> chars;
        bool accepted;
        float mean;
    };
    const Case cases[] = {
        // From the third: (40 + 4 x 60) / 5 = 56, and 5 more.
        {"two-row",
         5,
         {{"京", 10}, {"A", 20}, {"2", 40}, {"3", 60}, {"4", 60}, {"5", 60}, {"6", 60}},
         true,
         61},
        {"W J",
         3,
         {{"W", 10}, {"J", 20}, {"京", 40}, {"3", 60}, {"4", 60}, {"5", 60}, {"6", 60}, {"7", 60}},
         true,
         (40 + 5 * 60) / 6.0f},
        {"one-row from the first",
         0,
         {{"京", 10}, {"A", 20}, {"2", 40}, {"3", 90}, {"4", 90}, {"5", 90}, {"6", 90}},
         true,
         (10 + 20 + 40 + 4 * 90) / 7.0f},
    };
    // In the two-row case (40 + 240) / 5 = 56 plus 5 gives 61. In the W J case the third character
    // starts the average, but there is no bonus.
    for (const Case &c : cases) {
        EXPECT_EQ(apply(reading(c.chars), c.layout), c.accepted) << c.what;
        EXPECT_FLOAT_EQ(m_detail.meanConfidence, c.mean) << c.what;
    }
}

// The three lowest confidences are 40, 41 and 42, and their mean is 41.
TEST_F(TextRulesTest, LowConfidenceMeanOfTheThreeLowest) {
    apply(reading({{"京", 90}, {"A", 70}, {"B", 40}, {"2", 100}, {"3", 41}, {"4", 42}, {"5", 99}}),
          0);
    EXPECT_FLOAT_EQ(m_detail.lowConfidenceMean, 41.0f);
    // With only two characters the low mean stays 0.
    apply(reading({{"京", 90}, {"A", 70}}), 0);
    EXPECT_FLOAT_EQ(m_detail.lowConfidenceMean, 0.0f);
}

TEST_F(TextRulesTest, TypesAndColourClassesByLayout) {
    struct Case {
        int32_t layout;
        int32_t colourClass;
        std::vector<const char *> chars;
        std::string text;
        int32_t type;
        int32_t colourAfter;
    };
    // The rules can rewrite the text and the colour class. Layout 3 turns a leading A B into W J,
    // layout 5 sets colour class 2, and a W first on layout 0 gives the letter-first type with
    // colour class 3.
    const Case cases[] = {
        {0, 1, {"京", "A", "1", "2", "3", "4", "5"}, "京A12345", lpr::kPlateTypeBlue, 1},
        {0, 4, {"京", "A", "1", "2", "3", "4", "5"}, "京A12345", lpr::kPlateTypeBlack, 4},
        {0, 5, {"京", "A", "1", "2", "3", "4", "5"}, "京A12345", lpr::kPlateTypeNone, 5},
        {0, 1, {"W", "A", "1", "2", "3", "4", "5"}, "WA12345", lpr::kPlateTypeLetterFirst, 3},
        {1, 3, {"京", "A", "1", "2", "3", "4", "警"}, "京A1234警", lpr::kPlateTypePolice, 3},
        {2, 5, {"京", "A", "D", "1", "2", "3", "4", "5"}, "京AD12345", lpr::kPlateTypeEightChar, 3},
        {3,
         0,
         {"A", "B", "京", "1", "2", "3", "4", "5"},
         "WJ京12345",
         lpr::kPlateTypeArmedPolice,
         3},
        {5, 0, {"京", "A", "1", "2", "3", "4", "5"}, "京A12345", lpr::kPlateTypeTwoRow, 2},
        {6, 0, {"京", "A", "1", "2", "3", "4", "5"}, "京A12345", lpr::kPlateTypeLayout6, 3},
        {7, 5, {"京", "1", "2", "3", "4", "5", "6", "7"}, "京1234567", lpr::kPlateTypeNone, 5},
        {7, 2, {"京", "1", "2", "3", "4", "5", "6", "7"}, "京1234567", lpr::kPlateTypeYellow, 2},
    };
    // ASSERT stops the loop at the first rejected reading, so later cases are not checked against
    // a stale detail.
    for (const Case &c : cases) {
        ASSERT_TRUE(apply(reading(Plate(c.chars)), c.layout, c.colourClass)) << c.text;
        EXPECT_EQ(text(), c.text) << c.layout;
        EXPECT_EQ(m_detail.plateType, c.type) << c.text;
        EXPECT_EQ(m_detail.colourClass, c.colourAfter) << c.text;
    }
}

// On layout 5 a last character read as 京 or 学 becomes 挂; a digit stays as read.
TEST_F(TextRulesTest, TrailerMarkOnTwoRowPlates) {
    ASSERT_TRUE(apply(reading(Plate({"京", "A", "1", "2", "3", "4", "京"})), 5));
    EXPECT_EQ(text(), "京A1234挂");
    ASSERT_TRUE(apply(reading(Plate({"京", "A", "1", "2", "3", "4", "学"})), 5));
    EXPECT_EQ(text(), "京A1234挂");
    ASSERT_TRUE(apply(reading(Plate({"京", "A", "1", "2", "3", "4", "7"})), 5));
    EXPECT_EQ(text(), "京A12347");
    // Two-row readings get 5 points: 51 + 5 reaches 56.
    EXPECT_TRUE(apply(reading(Plate({"京", "A", "1", "2", "3", "4", "7"}, 51)), 5));
}

TEST_F(TextRulesTest, PoliceMarkFromTheCandidates) {
    std::vector<Read> chars = Plate({"京", "A", "1", "2", "3", "4"});
    chars.push_back({"消", 90, {"警", "边"}});
    // 警 is the second candidate (index 1) and replaces 消.
    ASSERT_TRUE(apply(reading(chars), 1));
    EXPECT_EQ(text(), "京A1234警");
    chars.back() = {"消", 90, {"边", "通", "警"}}; // fourth candidate: too far down
    ASSERT_TRUE(apply(reading(chars), 1));
    EXPECT_EQ(text(), "京A1234消");
}

TEST_F(TextRulesTest, HongKongAfterYueZ) {
    // 粤Z: the last character is 港 without reading it again.
    ASSERT_TRUE(apply(reading(Plate({"粤", "Z", "1", "2", "3", "4", "5"})), 0));
    EXPECT_EQ(text(), "粤Z1234港");
    EXPECT_EQ(m_detail.plateType, lpr::kPlateTypeHongKong);

    // 粤 and another letter: the reading with any class decides.
    lpr::Plate_Reading r = reading(Plate({"粤", "B", "1", "2", "3", "4", "5"}));
    // A 粤 first and a letter other than Z on layout 0 with colour class 1 asks for the last
    // character to be read again. The next two lines supply that reread by hand.
    ASSERT_TRUE(lpr::LastCharRereadWanted(r.codes, 7, 0, 1));
    r.lastReread = true;
    r.lastAnyCode = {Code("港"), 80};
    ASSERT_TRUE(apply(r, 0));
    EXPECT_EQ(text(), "粤Z1234港");
    EXPECT_EQ(m_detail.plateType, lpr::kPlateTypeHongKong);

    // Read as a letter with 港 among its first three candidates.
    r.lastAnyCode = {Code("H"), 80};
    // The candidates are cleared before 港 is placed third (index 2), at the edge of the first
    // three.
    r.lastAnyCandidates = {};
    r.lastAnyCandidates.codes[0] = Code("H");
    r.lastAnyCandidates.codes[2] = Code("港");
    ASSERT_TRUE(apply(r, 0));
    EXPECT_EQ(text(), "粤Z1234港");

    // Read as a digit: that reading stays. As a letter without 港: the first reading stays.
    r.lastAnyCode = {Code("8"), 70};
    ASSERT_TRUE(apply(r, 0));
    EXPECT_EQ(text(), "粤B12348");
    EXPECT_EQ(m_detail.plateType, lpr::kPlateTypeBlue);
    r.lastAnyCode = {Code("H"), 80};
    // 港 is no longer among the first three candidates, so the reread letter H is dropped and the
    // first 5 stays.
    r.lastAnyCandidates.codes[2] = Code("京");
    ASSERT_TRUE(apply(r, 0));
    EXPECT_EQ(text(), "粤B12345");
}

TEST_F(TextRulesTest, LearnerMarkOnYellowPlates) {
    lpr::Plate_Reading r = reading(Plate({"京", "A", "1", "2", "3", "4", "5"}));
    // The reread is wanted only for layout 0 on a yellow plate; the blue plate and layout 1 do not
    // ask for it.
    EXPECT_TRUE(lpr::LastCharRereadWanted(r.codes, 7, 0, lpr::kPlateColourYellow));
    EXPECT_FALSE(lpr::LastCharRereadWanted(r.codes, 7, 0, lpr::kPlateColourBlue));
    EXPECT_FALSE(lpr::LastCharRereadWanted(r.codes, 7, 1, lpr::kPlateColourYellow));
    r.lastReread = true;
    r.lastAnyCode = {Code("学"), 70};
    ASSERT_TRUE(apply(r, 0, lpr::kPlateColourYellow));
    EXPECT_EQ(text(), "京A1234学");
    EXPECT_EQ(m_detail.plateType, lpr::kPlateTypeYellow);
    // A reread of 京 is not the learner mark, so the first reading of 5 stays.
    r.lastAnyCode = {Code("京"), 70};
    ASSERT_TRUE(apply(r, 0, lpr::kPlateColourYellow));
    EXPECT_EQ(text(), "京A12345");
}

TEST_F(TextRulesTest, PreferredProvinces) {
    struct Case {
        std::vector<const char *> preferred;
        const char *first;
        uint8_t confidence;
        const char *firstAfter;
        uint8_t confidenceAfter;
    };
    // By these cases, a first character that is not preferred is replaced by the preferred
    // province below a limit that depends on the character: 津 below 50, 赣 below 60, 川 below 70,
    // and 警 even at 99. A first character that is preferred is raised, to at most 100.
    const Case cases[] = {
        {{"京"}, "津", 40, "京", 40},
        {{"京"}, "津", 50, "津", 50},
        {{"京"}, "京", 75, "京", 100},
        {{"京"}, "京", 95, "京", 100}, // a confidence stays within 0..100
        {{"沪", "京"}, "京", 60, "京", 80},
        {{"京"}, "警", 99, "京", 99},
        {{"京"}, "赣", 59, "京", 59},
        {{"京"}, "赣", 60, "赣", 60},
        {{"京"}, "川", 69, "京", 69},
        {{"京"}, "川", 70, "川", 70},
        {{"川"}, "川", 30, "川", 100},
        {{}, "津", 10, "津", 10},
    };
    for (const Case &c : cases) {
        // The preferred list is cleared for each case, because entries from an earlier case would
        // otherwise remain.
        std::fill(std::begin(m_settings.preferredProvinces),
                  std::end(m_settings.preferredProvinces), 0);
        for (std::size_t i = 0; i < c.preferred.size(); ++i)
            m_settings.preferredProvinces[i] = Code(c.preferred[i]);
        std::vector<Read> chars = Plate({"A", "1", "2", "3", "4", "5"});
        // The first character under test goes in front of six characters read at 90.
        chars.insert(chars.begin(), {c.first, c.confidence});
        apply(reading(chars), 0);
        EXPECT_EQ(m_detail.codes[0].code, Code(c.firstAfter)) << c.first << " " << +c.confidence;
        EXPECT_EQ(m_detail.codes[0].confidence, c.confidenceAfter) << c.first;
        // The confidences recorded before the boost stay.
        EXPECT_EQ(m_detail.confidences[0], c.confidence);
    }
    // Not for plates beginning with letters.
    m_settings.preferredProvinces[0] = Code("京");
    // Even at 30 the leading letter A is not replaced by the preferred province. The check
    // compares its code with 'A' directly.
    apply(reading(Plate({"A", "B", "1", "2", "3", "4", "5"}, 30)), 0);
    EXPECT_EQ(m_detail.codes[0].code, 'A');
}

// Uses the full text-stage fixture (crop, detail, pipeline, settings, arena) instead of readings
// given as tables.
class TextReadingTest : public TextStageTest {};

TEST_F(TextReadingTest, DegenerateBoxesAreNotRead) {
    setCrop(80, 30, lpr::kPlateColourBlue, 60);
    detail().layout = 0;
    struct Case {
        PlateRECT box;
        bool read;
    };
    const Case cases[] = {
        {{10, 2, 20, 20}, true},  {{10, 2, 11, 7}, true}, // 1 x 5
        {{10, 2, 11, 6}, false},                          // area 4
        {{20, 20, 10, 2}, false},                         // both sides negative: area 180
        {{10, 2, 10, 20}, false},                         // no width
    };
    // Seven boxes laid out like the fixture's, with the fourth replaced by the case's box.
    for (const Case &c : cases) {
        PlateRECT boxes[7];
        for (int16_t i = 0; i < 7; ++i)
            boxes[i] = {static_cast<int16_t>(10 * i), 2, static_cast<int16_t>(10 * i + 8), 20};
        boxes[3] = c.box;
        lpr::Plate_Reading r{};
        EXPECT_EQ(lpr::ReadPlateChars(boxes, 7, &settings(), &r), c.read) << c.box;
        // textAccepted is set to 1 beforehand, so a rejected box shows up as a reset to 0.
        pipeline().textAccepted = 1;
        lpr::RecognizePlateChars(boxes, 7, &settings());
        if (!c.read) {
            EXPECT_EQ(pipeline().textAccepted, 0);
        }
        // Each case must also pass arenaBack(), rejected boxes included.
        EXPECT_TRUE(arenaBack());
    }
}

} // namespace
} // namespace kestrune::test
