/*
 * Tests the character classifier: the class code and name tables, position-type ranges, the
 * confidence map, PCA projection, the nearest-mean and MQDF distances, and the two-stage
 * ClassifyFeatures. Most tests start from ZeroModel, set a few table entries and check the result
 * against a value worked by hand. The randomised tests compare the library with the 64-bit
 * reference formulas defined below, clamped to 32 bits to match the library's saturation.
 * TestArena supplies scratch memory, and the tests check that it is empty again afterwards.
 */
#include "engine/char_classifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/char_classes.h"
#include "mini_model.h"
#include "test_arena.h"

namespace {

using kestrune::test::TestArena;
using kestrune::test::ZeroModel;

TEST(CharClasses, CodesOfTheTable) {
    EXPECT_EQ(lpr::kCharClassCodes[0], 0xA9BE);  // 京 BE A9
    EXPECT_EQ(lpr::kCharClassCodes[27], 0xC1D4); // 粤 D4 C1
    EXPECT_EQ(lpr::kCharClassCodes[31], 0xDBB8); // 港 B8 DB
    EXPECT_EQ(lpr::kCharClassCodes[32], 0xA7D1); // 学 D1 A7
    EXPECT_EQ(lpr::kCharClassCodes[43], 0xAFBE); // 警 BE AF
    EXPECT_EQ(lpr::kCharClassCodes[50], 0xD2B9); // 挂 B9 D2
    EXPECT_EQ(lpr::kCharClassCodes[51], 'A');
    EXPECT_EQ(lpr::kCharClassCodes[74], 'Z');
    EXPECT_EQ(lpr::kCharClassCodes[75], '0');
    EXPECT_EQ(lpr::kCharClassCodes[84], '9');
    // Codes are distinct; no I or O among the letters.
    for (int32_t c = 0; c < lpr::kCharClassCount; ++c) {
        // CharClassOfCode must invert the table for every class, which also proves that no two
        // codes are equal.
        EXPECT_EQ(lpr::CharClassOfCode(lpr::kCharClassCodes[c]), c);
    }
    // A code that is not in the table maps to -1.
    EXPECT_EQ(lpr::CharClassOfCode('I'), -1);
    EXPECT_EQ(lpr::CharClassOfCode('O'), -1);
    EXPECT_STREQ(lpr::kCharClassNames[0], "京");
    EXPECT_STREQ(lpr::kCharClassNames[33], "军");
    EXPECT_STREQ(lpr::kCharClassNames[84], "9");
}

// Each position-type character selects an inclusive class range. '@' ends at 75, so it covers the
// letters plus the digit 0. Every range must hold at least kSecondStageCount classes, so the
// ten-class '%' range bounds that constant at ten.
TEST(CharClasses, PositionTypeRanges) {
    struct Case {
        char type;
        int32_t first, last;
    };
    for (const Case c : {Case{'*', 0, 84}, Case{'+', 0, 50}, Case{'@', 51, 75}, Case{'%', 75, 84},
                         Case{'&', 51, 84}}) {
        lpr::Char_Class_Range range{};
        ASSERT_TRUE(lpr::PositionTypeRange(c.type, &range)) << c.type;
        EXPECT_EQ(range.first, c.first) << c.type;
        EXPECT_EQ(range.last, c.last) << c.type;
        EXPECT_GE(range.last - range.first + 1, lpr::kSecondStageCount);
    }
    lpr::Char_Class_Range range{};
    // Any character that is not a position type returns false and gives no range.
    for (char other : {'W', 'J', '0', ' ', '#'}) {
        EXPECT_FALSE(lpr::PositionTypeRange(other, &range)) << other;
    }
}

TEST(CharClasses, ConfidenceMap) {
    // The map rises from 0 at index 0 and stays at 100 from index 100 through 255.
    const std::pair<int, int> entries[] = {{0, 0},   {1, 3},   {2, 5},     {3, 8},
                                           {20, 50}, {21, 51}, {22, 51},   {23, 52},
                                           {26, 54}, {99, 99}, {100, 100}, {255, 100}};
    for (const auto &[i, value] : entries) {
        EXPECT_EQ(lpr::kConfidenceMap[static_cast<std::size_t>(i)], value) << i;
    }
}

TEST(CharClasses, ConfidenceFromDistances) {
    struct Case {
        int32_t best, second, t, confidence;
    };
    // The cases fit an index of about 256 × (1 − best / second), rounded and capped at 255. For
    // example, 900/1000 gives 25.6, so 26, and the map entry at 26 is 54. The last case needs
    // 64-bit arithmetic, because 2e9 × 256 does not fit in 32 bits.
    const Case cases[] = {
        {1000, 1000, 0, 0},               // equal distances
        {900, 1000, 26, 54},              // 0.9
        {610, 1000, 100, 100},            // 0.61
        {500, 1000, 128, 100},            // a half
        {0, 1000, 255, 100},              // d1 = 0
        {0, 0, 255, 100},                 // d2 = 0 counts as ratio 0
        {2000000000, 2100000000, 12, 30}, // the ratio in 64 bits
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lpr::ConfidenceIndex(c.best, c.second), c.t) << c.best << "/" << c.second;
        EXPECT_EQ(lpr::CharConfidence(c.best, c.second), c.confidence) << c.best << "/" << c.second;
    }
}

// PcaProject computes each projection entry as the sum over 512 features of the component row
// times the feature. Row 0 gives 2 × (510 × 3 + 16 + 16) = 3124, which equals the expected
// expression.
TEST(CharClassifier, PcaProjectSumsRowTimesFeatures) {
    auto model = ZeroModel();
    std::fill(&model->components[0][0], &model->components[0][0] + 512, int16_t{2});
    model->components[1][5] = -7;
    model->components[127][511] = 32767;
    std::vector<uint8_t> features(512, 3);
    features[5] = 16;
    features[511] = 16;
    std::vector<int32_t> projection(128);
    lpr::PcaProject(features.data(), projection.data(), *model);
    EXPECT_EQ(projection[0], 2 * (511 * 3 + 16) + 2 * (16 - 3));
    EXPECT_EQ(projection[1], -7 * 16);
    EXPECT_EQ(projection[2], 0);
    // 32767 × 16 = 524272 needs more than 16 bits, so each product must be kept wide.
    EXPECT_EQ(projection[127], 32767 * 16);
}

TEST(CharClassifier, NearestMeanRankingByHand) {
    auto model = ZeroModel();
    // Classes 51..55 (A..E), only component 0 differs; projection[0] = 100.
    // d1 = ((100 - mean) >> 1)^2 >> 8.
    model->means[51][0] = 100;  // t 0: 0
    model->means[52][0] = 60;   // t 20: 400 >> 8 = 1
    model->means[53][0] = 0;    // t 50: 2500 >> 8 = 9
    model->means[54][0] = -100; // t 100: 39
    model->means[55][0] = 103;  // t -2 (arithmetic shift of -3): 4 >> 8 = 0
    std::vector<int32_t> projection(128, 0);
    projection[0] = 100;
    std::vector<lpr::Char_Rank> ranking(5);
    // NearestMeanRank writes one record for each class from 51 to 55 inclusive, sorted by rising
    // distance. Classes 51 and 55 tie at 0, so only the records from index 2 on have a checked
    // class.
    lpr::NearestMeanRank(51, 55, projection.data(), ranking.data(), *model);
    std::vector<int32_t> distances;
    for (const lpr::Char_Rank &r : ranking) {
        distances.push_back(r.distance);
    }
    EXPECT_EQ(distances, (std::vector<int32_t>{0, 0, 1, 9, 39}));
    EXPECT_EQ(ranking[2].classIndex, 52);
    EXPECT_EQ(ranking[3].classIndex, 53);
    EXPECT_EQ(ranking[4].classIndex, 54);
}

// Classes 33 to 42 have their distance multiplied by eight after the sum, so the 9 computed
// against a zero mean becomes 72.
TEST(CharClassifier, MilitaryRegionDistancesCountEightTimes) {
    auto model = ZeroModel();
    std::vector<int32_t> projection(128, 0);
    projection[0] = 100; // d1 = 9 against a zero mean
    for (int32_t c = 0; c < lpr::kCharClassCount; ++c) {
        const bool military = c >= 33 && c <= 42;
        EXPECT_EQ(lpr::NearestMeanDistance(projection.data(), c, *model), military ? 72 : 9) << c;
    }
}

// Each difference is 2^28 + 32768. Halved and squared, every term is near 2^54, so the sum over
// 128 components cannot fit in 32 bits and must clamp to the int32 maximum, even after the
// eightfold scaling.
TEST(CharClassifier, DistancesSaturateInsteadOfWrapping) {
    auto model = ZeroModel();
    for (int32_t k = 0; k < 128; ++k) {
        model->means[0][k] = -32768;
        model->means[33][k] = -32768;
    }
    std::vector<int32_t> projection(128, 1 << 28);
    EXPECT_EQ(lpr::NearestMeanDistance(projection.data(), 0, *model),
              std::numeric_limits<int32_t>::max());
    EXPECT_EQ(lpr::NearestMeanDistance(projection.data(), 33, *model),
              std::numeric_limits<int32_t>::max());
    int32_t distance = std::numeric_limits<int32_t>::max();
    // A large negative axis weight makes the subtracted term hugely negative, which pushes the
    // MQDF result far above the int32 range. The result must clamp rather than wrap.
    model->weights[0][0] = -1000000;
    for (int32_t a = 0; a < 32; ++a) {
        model->axes[0][a][a] = 1024;
    }
    lpr::MqdfDistance(projection.data(), 0, &distance, *model);
    EXPECT_EQ(distance, std::numeric_limits<int32_t>::max());
}

TEST(CharClassifier, MqdfDistanceByHand) {
    auto model = ZeroModel();
    const int32_t c = 60;
    model->axes[c][0][0] = 1024;
    model->axes[c][1][1] = 1024;
    // Entries 0 to 31 of a class's weights scale each axis term, and entry 32 is a constant added
    // before the final shift.
    model->weights[c][0] = 512;
    model->weights[c][1] = 256;
    model->weights[c][32] = 150000;
    std::vector<int32_t> projection(128, 0);
    projection[0] = 2000;
    projection[1] = 1000;
    // d1 = (1000^2 >> 8) + (500^2 >> 8) = 3906 + 976
    int32_t distance = lpr::NearestMeanDistance(projection.data(), c, *model);
    ASSERT_EQ(distance, 4882);
    // p = 2000, 1000; s = ((2000^2 >> 12) 512 >> 8) + ((1000^2 >> 12) 256 >> 8) = 1952 + 244
    int64_t p[32];
    // MqdfAxisProjection takes the class mean and axes directly and writes 32 int64 values, one
    // per axis.
    lpr::MqdfAxisProjection(projection.data(), model->means[c], model->axes[c], p);
    EXPECT_EQ(p[0], 2000);
    EXPECT_EQ(p[1], 1000);
    EXPECT_EQ(p[2], 0);
    // ((4882 - 2196) 64 / 177 + 150000) >> 10 = (971 + 150000) >> 10 = 147
    lpr::MqdfDistance(projection.data(), c, &distance, *model);
    EXPECT_EQ(distance, 147);
}

// Each product is shifted right by 10 before it is added, so rounding happens per component. With
// a sum-then-shift implementation this case would give 1, not 0.
TEST(CharClassifier, AxisProjectionShiftsEachProductBeforeAdding) {
    auto model = ZeroModel();
    const int32_t c = 2;
    model->means[c][0] = 1;
    model->axes[c][0][0] = 1023;
    model->axes[c][0][1] = 1023;
    std::vector<int32_t> projection(128, 0);
    projection[0] = 2; // (2 - 1) 1023 >> 10 = 0
    projection[1] = 1; // 1023 >> 10 = 0; summed first it would be 1
    int64_t p[32];
    lpr::MqdfAxisProjection(projection.data(), model->means[c], model->axes[c], p);
    EXPECT_EQ(p[0], 0);
    // Negative products shift toward minus infinity.
    projection[0] = 0; // (0 - 1) 1023 >> 10 = -1
    lpr::MqdfAxisProjection(projection.data(), model->means[c], model->axes[c], p);
    EXPECT_EQ(p[0], -1);
}

// ClassifyFeatures projects the features, ranks classes 51 to 84 by nearest-mean distance, then
// rescores the best ten with MQDF and re-sorts only those ten. The ranking holds 34 records, one
// per class in the range.
TEST(CharClassifier, ClassifyRescoresTheBestTenAndSortsThem) {
    auto model = ZeroModel();
    // Component k reads feature k; class means spread along component 0.
    for (int32_t k = 0; k < 128; ++k) {
        // With identity components and all-zero features, the projection is all zeros. The first
        // stage then orders classes by mean, 51 first.
        model->components[k][k] = 1;
    }
    for (int32_t c = 51; c <= 84; ++c) {
        model->means[c][0] = static_cast<int16_t>(40 * (c - 51));
        // Constant terms reverse the order of the first stage among the best ten.
        model->weights[c][32] = 1000000 - 10000 * (c - 51);
    }
    std::vector<uint8_t> features(512, 0);
    std::vector<lpr::Char_Rank> ranking(34);
    TestArena arena;
    // A return of 0 means success, and the arena must be fully released afterwards.
    ASSERT_EQ(lpr::ClassifyFeatures(51, 84, features.data(), ranking.data(), arena.get(), *model),
              0);
    EXPECT_TRUE(arena.empty());
    // The first stage picks classes 51..60 (nearest to projection 0); the second stage
    // ranks them by their constant terms and distances.
    std::vector<int32_t> best;
    for (int32_t i = 0; i < 10; ++i) {
        best.push_back(ranking[static_cast<std::size_t>(i)].classIndex);
        if (i > 0) {
            EXPECT_LE(ranking[static_cast<std::size_t>(i - 1)].distance,
                      ranking[static_cast<std::size_t>(i)].distance);
        }
        const int32_t c = ranking[static_cast<std::size_t>(i)].classIndex;
        // Each of the ten records must carry exactly the MQDF distance recomputed from the zero
        // projection.
        int32_t expected = lpr::NearestMeanDistance(std::vector<int32_t>(128, 0).data(), c, *model);
        lpr::MqdfDistance(std::vector<int32_t>(128, 0).data(), c, &expected, *model);
        EXPECT_EQ(ranking[static_cast<std::size_t>(i)].distance, expected);
    }
    std::sort(best.begin(), best.end());
    EXPECT_EQ(best, (std::vector<int32_t>{51, 52, 53, 54, 55, 56, 57, 58, 59, 60}));
    // Records after the tenth keep their first-stage distances, in order.
    for (std::size_t i = 10; i < 34; ++i) {
        // Records 10 to 33 stay in first-stage order, so record i holds class 51 + i.
        EXPECT_EQ(static_cast<int32_t>(ranking[i].classIndex), static_cast<int32_t>(51 + i));
        EXPECT_EQ(ranking[i].distance,
                  lpr::NearestMeanDistance(std::vector<int32_t>(128, 0).data(),
                                           static_cast<int32_t>(51 + i), *model));
    }
}

// The distances straight from their formulas, in 64 bits.
int64_t ReferenceNearestMean(const std::vector<int32_t> &projection, const lpr::Char_Model &m,
                             int32_t c) {
    int64_t d1 = 0;
    for (int32_t k = 0; k < 128; ++k) {
        // The difference is taken in 64 bits, so projections far from the mean cannot overflow.
        // The right shift floors negative values, as the library's does.
        const int64_t t = (int64_t{projection[static_cast<std::size_t>(k)]} - m.means[c][k]) >> 1;
        d1 += (t * t) >> 8;
    }
    // The same eightfold scaling for classes 33 to 42 as the library applies.
    return c >= 33 && c <= 42 ? 8 * d1 : d1;
}

int64_t ReferenceMqdf(const std::vector<int32_t> &projection, const lpr::Char_Model &m, int32_t c,
                      int64_t d1) {
    int64_t s = 0;
    for (int32_t a = 0; a < 32; ++a) {
        int64_t p = 0;
        for (int32_t k = 0; k < 128; ++k) {
            p += ((int64_t{projection[static_cast<std::size_t>(k)]} - m.means[c][k]) *
                  m.axes[c][a][k]) >>
                 10;
        }
        // Each axis term is p² shifted right by 12, times the axis weight, then shifted right by
        // 8.
        s += (((p * p) >> 12) * m.weights[c][a]) >> 8;
    }
    // The division by the divisor truncates toward zero, while the final shift floors. The library
    // must reproduce both roundings.
    return ((((d1 - s) * 64) / m.divisor) + m.weights[c][32]) >> 10;
}

// This mirrors the library's saturation of distances to the int32 range.
int64_t Clamp32(int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

// Random means over the whole 16 bits, axes of about unit length (with extremeAxes, one in
// eight at an end of the 16 bits instead) and plausible weights.
std::unique_ptr<lpr::Char_Model> RandomModel(std::mt19937 &random, bool extremeAxes) {
    auto model = ZeroModel();
    for (int32_t c = 0; c < 85; ++c) {
        for (int32_t k = 0; k < 128; ++k) {
            model->means[c][k] =
                static_cast<int16_t>(static_cast<int32_t>(random() % 65536) - 32768);
        }
        for (int32_t a = 0; a < 32; ++a) {
            for (int32_t k = 0; k < 128; ++k) {
                // Without extremeAxes, pick is always 2, so every entry takes the random branch in
                // -1024..1024. With extremeAxes, each entry has a 1 in 16 chance of -32768 and a 1
                // in 16 chance of 32767.
                const uint32_t pick = extremeAxes ? random() % 16 : 2;
                model->axes[c][a][k] = static_cast<int16_t>(
                    pick == 0   ? -32768
                    : pick == 1 ? 32767
                                : static_cast<int32_t>(random() % 2049) - 1024);
            }
            // Axis weights fall in -100..1099.
            model->weights[c][a] = static_cast<int32_t>(random() % 1200) - 100;
        }
        // The constant term falls in 140000..184999.
        model->weights[c][32] = 140000 + static_cast<int32_t>(random() % 45000);
    }
    return model;
}

TEST(CharClassifier, MatchesTheFormulasForSmallAndLargeDifferences) {
    // A fixed seed makes any failure reproducible.
    std::mt19937 random(11);
    const auto model = RandomModel(random, false);
    // Projections near the means (the 32-bit path), and far from them (the 64-bit path,
    // differences past 65535).
    for (const int32_t spread : {200, 30000, 200000}) {
        std::vector<int32_t> projection(128);
        for (int32_t &v : projection) {
            v = static_cast<int32_t>(random() % static_cast<uint32_t>(2 * spread)) - spread;
        }
        for (int32_t c = 0; c < 85; ++c) {
            // d1 is clamped before it is passed on, exactly as the library's in/out distance would
            // be.
            const int64_t d1 = Clamp32(ReferenceNearestMean(projection, *model, c));
            int32_t distance = lpr::NearestMeanDistance(projection.data(), c, *model);
            ASSERT_EQ(distance, d1) << "class " << c << " spread " << spread;
            const int64_t expected = Clamp32(ReferenceMqdf(projection, *model, c, d1));
            lpr::MqdfDistance(projection.data(), c, &distance, *model);
            ASSERT_EQ(distance, expected) << "class " << c << " spread " << spread;
        }
    }
}

// Projections on the axes straight from their formula, in 64 bits.
std::vector<int64_t> ReferenceAxisProjection(const std::vector<int32_t> &projection,
                                             const lpr::Char_Model &m, int32_t c) {
    std::vector<int64_t> p(32, 0);
    for (int32_t a = 0; a < 32; ++a) {
        for (int32_t k = 0; k < 128; ++k) {
            p[static_cast<std::size_t>(a)] +=
                ((int64_t{projection[static_cast<std::size_t>(k)]} - m.means[c][k]) *
                 m.axes[c][a][k]) >>
                10;
        }
    }
    return p;
}

TEST(CharClassifier, AxisProjectionMatchesTheFormulaAtEveryWidthOfDifference) {
    // The differences from the class mean decide the arithmetic's width: 16 bits, 17 bits
    // or 64. Each row spreads differences up to its bound, and puts the bound itself (and
    // one past it) on some components, so that every path meets its edge values.
    struct Case {
        int32_t spread;
        int32_t low;  // an edge value placed on component 0
        int32_t high; // and on component 1
    };
    const Case cases[] = {
        {300, -300, 300},                      // small differences
        {32767, -32768, 32767},                // the widest of 16 bits
        {32767, -32769, 32767},                // one past them below
        {32767, -32768, 32768},                // and above
        {65535, -65535, 65535},                // the widest of 17 bits
        {65535, -65536, 65535},                // one past them below
        {65535, -65535, 65536},                // and above
        {2000000000, -2000000000, 2000000000}, // far beyond
    };
    std::mt19937 random(23);
    // Extreme axis values too: -32768 times -32768 is the largest product of 16 bits.
    const auto model = RandomModel(random, true);
    for (const Case &row : cases) {
        // Every seventh class is tested: 0, 7, …, 84.
        for (int32_t c = 0; c < 85; c += 7) {
            std::vector<int32_t> projection(128);
            for (int32_t k = 0; k < 128; ++k) {
                const int64_t d =
                    static_cast<int64_t>(random() % (2 * uint64_t(row.spread) + 1)) - row.spread;
                // Components 0 and 1 receive the row's edge differences, and the rest receive
                // random ones.
                const int64_t edge = k == 0 ? row.low : k == 1 ? row.high : d;
                // Projection equals mean plus difference, clamped to int32. For the widest row,
                // the actual difference may therefore be smaller than the value drawn.
                projection[static_cast<std::size_t>(k)] = static_cast<int32_t>(std::clamp<int64_t>(
                    edge + model->means[c][k], std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()));
            }
            int64_t p[32];
            lpr::MqdfAxisProjection(projection.data(), model->means[c], model->axes[c], p);
            EXPECT_EQ(std::vector<int64_t>(p, p + 32),
                      ReferenceAxisProjection(projection, *model, c))
                << "class " << c << " spread " << row.spread << " edges " << row.low << ", "
                << row.high;
        }
    }
}

// Subtracting INT32_MIN from INT32_MAX would overflow. The comparison must therefore go by the
// sign of the ordering alone.
TEST(CharClassifier, CompareDistanceNeverSubtracts) {
    const lpr::Char_Rank low{1, std::numeric_limits<int32_t>::min()};
    const lpr::Char_Rank high{2, std::numeric_limits<int32_t>::max()};
    EXPECT_LT(lpr::CompareDistance(low, high), 0);
    EXPECT_GT(lpr::CompareDistance(high, low), 0);
    EXPECT_EQ(lpr::CompareDistance(low, low), 0);
}

} // namespace
