// The layout fit's score stops early and bisects sorted centres; these tests hold it to the
// plain score that looks at every centre of the search range for every slot, on random
// centres (sorted, with repeats, out of order), with and without hint centres, for single
// anchorings and for the whole search over anchorings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/layout_fitting.h"
#include "engine/plate_layouts.h"

namespace kestrune::test {
namespace {

// The score as first written: every slot predicted, then compared with every centre of
// the search range.
int32_t PlainScoreLayoutFit(int32_t a, int32_t b, int32_t layout, const int32_t *C, int32_t n,
                            int32_t i, int32_t j, int32_t *P, int32_t *pCount, int32_t position,
                            const int32_t *mergedCentres, int32_t hintCount) {
    const lpr::Plate_Layout &t = lpr::kPlateLayouts[layout];
    const int32_t count = t.count;
    const int32_t *centres = C;
    // The search range ends five centres past j, capped at n.
    int32_t rangeEnd = std::min(j + 5, n);
    // For positions 0 and 1 with hints, the score runs on the merged centres, and j and the range
    // end move on by hintCount; i stays where it is.
    if (position <= 1 && hintCount > 0 && mergedCentres != nullptr) {
        centres = mergedCentres;
        j += hintCount;
        rangeEnd = std::min(j + 5, n);
    }
    const int64_t x1 = centres[i];
    const int64_t x2 = centres[j];
    // x1 and x2 anchor template slots a - 1 and count - b. scale holds pixels per template unit
    // times 10000, and is 0 when both template centres are equal, which puts every slot at x1.
    const int32_t tcFirst = lpr::TemplateCentre(t, a - 1);
    const int32_t tcLast = lpr::TemplateCentre(t, count - b);
    const int64_t scale = tcLast == tcFirst ? 0 : 10000 * (x2 - x1) / (tcLast - tcFirst);
    for (int32_t s = 0; s < count; ++s) {
        // Rounded to the nearest pixel: with template centres 100 and 300 anchored at x1 50 and x2
        // 250, scale is 10000, and a slot at template centre 200 is predicted at 50 + (100 * 10000
        // + 5000) / 10000 = 150.
        P[s] = static_cast<int32_t>(x1 +
                                    ((lpr::TemplateCentre(t, s) - tcFirst) * scale + 5000) / 10000);
    }
    *pCount = count;
    const int32_t spanSlots = 2 * (count - b - a + 1);
    // count - b - a + 1 slot steps lie between the anchors, so the tolerance is half the measured
    // pitch, but never below 10. For example, 200 pixels over 4 steps gives 25.
    const int64_t tolerance = std::max<int64_t>(10, spanSlots == 0 ? 0 : (x2 - x1) / spanSlots);
    // The range starts two centres before i - a, but not below 0.
    const int32_t rangeStart = std::max(i - a - 2, 0);
    int64_t sum = 0;
    int32_t good = 0;
    for (int32_t s = 0; s < count; ++s) {
        // A large starting distance makes a slot with no centre in range score 0.
        int64_t d = 100000;
        for (int32_t k = rangeStart; k < rangeEnd; ++k) {
            d = std::min<int64_t>(d, std::llabs(static_cast<int64_t>(centres[k]) - P[s]));
        }
        // A slot scores 100 at distance 0, falling to 0 at the tolerance. With a tolerance of 25,
        // distance 2 scores 92 and is good, while distance 3 scores 88 and is not.
        const int64_t f = std::max<int64_t>(100 - 100 * d / tolerance, 0);
        sum += f;
        if (f >= 90) {
            ++good;
        }
    }
    // Each slot adds its own score, plus 100 more if it is good, and the total is divided by twice
    // the slot count; a perfect fit scores 100.
    return static_cast<int32_t>((sum + 100 * good) / (2 * count));
}

// The search over anchorings as first written, on the plain score.
int32_t PlainBestLayoutMapping(int32_t layout, int32_t position, const int32_t *C, int32_t n,
                               const int32_t *merged, int32_t hintCount, int32_t threshold,
                               int32_t *bestP) {
    const int32_t m = lpr::kPlateLayouts[layout].count;
    // Only scores above the threshold count. If none rises above it, score stays 0 and bestP is
    // never written.
    int32_t best = threshold;
    int32_t score = 0;
    int32_t P[lpr::kMaxLayoutSlots];
    int32_t pCount = 0;
    // Only a strictly higher score replaces the best, so among equal scores the first one found
    // wins; the loop order has to match for the slots to match.
    auto consider = [&](int32_t a, int32_t b, int32_t i, int32_t j) {
        const int32_t s =
            PlainScoreLayoutFit(a, b, layout, C, n, i, j, P, &pCount, position, merged, hintCount);
        if (s > best) {
            best = s;
            score = s;
            std::copy(P, P + pCount, bestP);
        }
    };
    // Full fits anchor slot 1 and slot m - 2 of the layout.
    for (int32_t i = 0; i <= n - m + 2; ++i) {
        for (int32_t j = i + m - 4; j <= n - 1; ++j) {
            consider(2, 2, i, j);
        }
    }
    // Partial anchorings are tried only when the full fits stay below kGoodFullFitScore.
    if (score < lpr::kGoodFullFitScore) {
        const int32_t partial[3][2] = {{2, 3}, {3, 4}, {2, 4}};
        for (const auto &pair : partial) {
            for (int32_t i = std::max(pair[0] - 1, 0); i <= n - m + pair[0] + 1; ++i) {
                for (int32_t j = std::max(i + pair[1] - pair[0] - 1, i + 1); j <= n - 1; ++j) {
                    // a - 1 = pair[0] and count - b = pair[1], so these fits anchor slots 2 and 3,
                    // then 3 and 4, then 2 and 4.
                    consider(pair[0] + 1, m - pair[1], i, j);
                }
            }
        }
    }
    return score;
}

enum class Order { kSpaced, kRepeats, kShuffledPairs };

// n character centres about a plate's pitch apart; some share a place or come out of order,
// as centres of boxes sorted by their left edges can.
std::vector<int32_t> RandomCentres(std::mt19937 &random, int32_t n, Order order) {
    std::vector<int32_t> c(static_cast<size_t>(n));
    // Centres start somewhere in 0 to 29. Each step is 1 to pitch pixels, with pitch between 4 and
    // 43.
    int32_t x = static_cast<int32_t>(random() % 30);
    const int32_t pitch = 4 + static_cast<int32_t>(random() % 40);
    for (int32_t &v : c) {
        v = x;
        // In kRepeats about a third of the steps are 0, so neighbouring centres share a place.
        const bool repeat = order == Order::kRepeats && random() % 3 == 0;
        x += repeat ? 0 : 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(pitch));
    }
    if (order == Order::kShuffledPairs && n > 1) {
        // 1 + n / 6 swaps of neighbours put the list out of order only locally.
        for (int32_t k = 0; k < 1 + n / 6; ++k) {
            const auto at = static_cast<size_t>(random() % static_cast<uint32_t>(n - 1));
            std::swap(c[at], c[at + 1]);
        }
    }
    return c;
}

struct Fit_Case {
    std::vector<int32_t> centres;
    std::vector<int32_t> merged;
    int32_t hintCount;
    int32_t position;
};

Fit_Case RandomCase(std::mt19937 &random, int32_t round) {
    Fit_Case c;
    // Between 1 and 40 centres. The order kind cycles with the round.
    const auto n = 1 + static_cast<int32_t>(random() % 40);
    c.centres = RandomCentres(random, n, static_cast<Order>(round % 3));
    c.hintCount = static_cast<int32_t>(random() % 4);
    // Positions 0 to 3, so about half the cases take the path through the merged centres.
    c.position = static_cast<int32_t>(random() % 4);
    int32_t hints[3][2];
    for (int32_t k = 0; k < c.hintCount; ++k) {
        hints[k][0] = static_cast<int32_t>(random() % 600);
        // Each hint is a pair, its second value 0 to 39 above its first.
        hints[k][1] = hints[k][0] + static_cast<int32_t>(random() % 40);
    }
    // The merged list has room for every centre and every hint.
    c.merged.resize(static_cast<size_t>(n + c.hintCount));
    lpr::MergeHintCentres(c.centres.data(), n, hints, c.hintCount, c.merged.data());
    return c;
}

TEST(LayoutFitEquivalence, EveryAnchoringScoresAsThePlainScore) {
    std::mt19937 random(126);
    int32_t scored = 0;
    int32_t good = 0;
    for (int32_t round = 0; round < 600; ++round) {
        const Fit_Case c = RandomCase(random, round);
        const auto n = static_cast<int32_t>(c.centres.size());
        const int32_t layout = static_cast<int32_t>(random() % lpr::kLayoutCount);
        const int32_t m = lpr::kPlateLayouts[layout].count;
        // Every fifth round passes no merged list, so the scores run on the centres alone even
        // when hints are present.
        const int32_t *merged = round % 5 == 0 ? nullptr : c.merged.data();
        // Computed once per case and handed to the floor-limited score.
        const bool sorted =
            lpr::LayoutFitCentresSorted(c.centres.data(), n, c.position, merged, c.hintCount);
        // These anchor slots 1 and m - 2, 2 and 3, 3 and 4, and 2 and 4 of the layout.
        const int32_t anchors[4][2] = {{2, 2}, {3, m - 3}, {4, m - 4}, {3, m - 4}};
        for (const auto &anchor : anchors) {
            for (int32_t i = 0; i < n; ++i) {
                for (int32_t j = i + 1; j < n; ++j) {
                    int32_t plainP[lpr::kMaxLayoutSlots]{};
                    int32_t plainCount = 0;
                    const int32_t plain =
                        PlainScoreLayoutFit(anchor[0], anchor[1], layout, c.centres.data(), n, i, j,
                                            plainP, &plainCount, c.position, merged, c.hintCount);
                    int32_t P[lpr::kMaxLayoutSlots]{};
                    int32_t count = 0;
                    ASSERT_EQ(lpr::ScoreLayoutFit(anchor[0], anchor[1], layout, c.centres.data(), n,
                                                  i, j, P, &count, c.position, merged, c.hintCount),
                              plain)
                        << "round " << round << " i " << i << " j " << j;
                    ASSERT_EQ(count, plainCount);
                    ASSERT_TRUE(std::equal(P, P + count, plainP)) << "round " << round;
                    // Asked only for scores above a floor: the same score and slots above
                    // it, at most the floor otherwise.
                    const auto floor = static_cast<int32_t>(random() % 101);
                    const int32_t above = lpr::ScoreLayoutFitAbove(
                        anchor[0], anchor[1], layout, c.centres.data(), n, i, j, P, &count,
                        c.position, merged, c.hintCount, sorted, floor);
                    if (plain > floor) {
                        ASSERT_EQ(above, plain) << "round " << round << " floor " << floor;
                        // All m slots of the layout are compared.
                        ASSERT_TRUE(std::equal(P, P + m, plainP)) << "round " << round;
                    } else {
                        ASSERT_LE(above, floor) << "round " << round;
                    }
                    ++scored;
                    // Fits of 60 or more count as good for the closing check.
                    good += plain >= 60 ? 1 : 0;
                }
            }
        }
    }
    // The cases reach good fits as well as poor ones.
    EXPECT_GT(good, scored / 50);
}

TEST(LayoutFitEquivalence, TheSearchOverAnchoringsFindsThePlainBest) {
    std::mt19937 random(2126);
    int32_t found = 0;
    for (int32_t round = 0; round < 3000; ++round) {
        const Fit_Case c = RandomCase(random, round);
        const auto n = static_cast<int32_t>(c.centres.size());
        const int32_t layout = static_cast<int32_t>(random() % lpr::kLayoutCount);
        const int32_t *merged = round % 5 == 0 ? nullptr : c.merged.data();
        // Thresholds from 0 to 99.
        const auto threshold = static_cast<int32_t>(random() % 100);
        int32_t plainP[lpr::kMaxLayoutSlots]{};
        int32_t P[lpr::kMaxLayoutSlots]{};
        const int32_t plain = PlainBestLayoutMapping(layout, c.position, c.centres.data(), n,
                                                     merged, c.hintCount, threshold, plainP);
        ASSERT_EQ(lpr::BestLayoutMapping(layout, c.position, c.centres.data(), n, merged,
                                         c.hintCount, threshold, P),
                  plain)
            << "round " << round;
        // Slots are written only when some anchoring beats the threshold, so they are compared
        // only then.
        if (plain > 0) {
            const int32_t m = lpr::kPlateLayouts[layout].count;
            ASSERT_TRUE(std::equal(P, P + m, plainP)) << "round " << round;
            ++found;
        }
    }
    // More than a tenth of the rounds must find a fit above their threshold.
    EXPECT_GT(found, 300);
}

} // namespace
} // namespace kestrune::test
