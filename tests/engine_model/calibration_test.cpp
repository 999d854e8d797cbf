// The trainer's calibration: the largest shift that keeps a share of the right reads at or
// above the text rules' confidence 56.
#include "tools/lpr-train/mqdf_trainer.h"

#include "engine/char_classes.h"

#include <random>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

using namespace kestrune::train;

constexpr int kLowest = -40;

double shareAtOrAbove56(const std::vector<DistancePair> &reads, int shift) {
    size_t high = 0;
    for (const DistancePair &r : reads)
        high += lpr::CharConfidence(r.best + shift, r.second + shift) >= 56;
    return double(high) / double(reads.size());
}

TEST(Calibration, TakesTheLargestShiftThatKeepsTheShare) {
    std::mt19937 rng(7);
    // Every read is confident at the lowest shift (second at least twice the best), so
    // each share is kept there and lost somewhere above it.
    std::uniform_int_distribution<int32_t> best(41, 400);
    std::uniform_int_distribution<int32_t> extra(0, 300);
    for (const double share : {0.5, 0.9, 0.93, 1.0}) {
        std::vector<DistancePair> reads;
        for (int i = 0; i < 500; ++i) {
            const int32_t d1 = best(rng);
            reads.push_back({d1, 2 * d1 + extra(rng)});
        }
        const int shift = largestShiftKeepingShare(reads, kLowest, share);
        SCOPED_TRACE(share);
        EXPECT_GE(shareAtOrAbove56(reads, shift), share);
        ASSERT_LT(shift, kLowest + kCalibrationShiftRange);
        EXPECT_LT(shareAtOrAbove56(reads, shift + 1), share);
    }
}

TEST(Calibration, KeepsTheLowestShiftWhenNothingReachesTheShare) {
    // Equal distances read at confidence 0 at every shift; no reads at all say nothing.
    EXPECT_EQ(largestShiftKeepingShare({{100, 100}, {80, 80}}, kLowest, 0.5), kLowest);
    EXPECT_EQ(largestShiftKeepingShare({}, kLowest, 0.93), kLowest);
    // One read in two that keeps 56 is not the 0.93 asked for.
    EXPECT_EQ(largestShiftKeepingShare({{50, 100}, {90, 90}}, kLowest, 0.93), kLowest);
}

} // namespace
} // namespace kestrune::test
