// The locator's merge sweeps skip pairs that cannot join; these tests hold them to the plain
// scan over every pair, on random candidate layouts and on the components of noise images,
// in both row steps (the field mode doubles gaps and halves heights): the chain merge, the
// background absorption and the two-row merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "engine/candidate_colours.h"
#include "engine/plate_colour.h"
#include "engine/plate_locator.h"
#include "engine/plate_locator_steps.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

// The sweep as first written: every later candidate is looked at in turn.
template <typename Join> bool PlainSweep(Plate_Area *c, int32_t n, int32_t rowStep, Join join) {
    bool joined = false;
    for (int32_t i = 0; i < n; ++i) {
        if (c[i].removed != 0)
            continue;
        for (int32_t j = i + 1; j < n; ++j) {
            if (c[j].removed != 0)
                continue;
            bool misfit = false;
            if (!BoxesAdjacent(VX_RECT{c[i].left, c[i].top, c[i].right, c[i].bottom},
                               VX_RECT{c[j].left, c[j].top, c[j].right, c[j].bottom}, rowStep,
                               &misfit)) {
                if (misfit)
                    continue;
                break;
            }
            if (join(c[i], c[j])) {
                c[j].removed = 1;
                joined = true;
            }
        }
    }
    return joined;
}

// One plain sweep of each kind is the engine's own sweep over a two-candidate window, which
// never skips: the engine without an arena scans every pair.
bool PlainChain(std::vector<Plate_Area> &c, int32_t rowStep) {
    return PlainSweep(c.data(), static_cast<int32_t>(c.size()), rowStep,
                      [&](Plate_Area &i, Plate_Area &j) {
                          Plate_Area pair[2] = {i, j};
                          if (!ChainMergeSweep(pair, 2, rowStep))
                              return false;
                          i = pair[0];
                          return true;
                      });
}

bool PlainAbsorb(std::vector<Plate_Area> &c, int32_t rowStep) {
    return PlainSweep(c.data(), static_cast<int32_t>(c.size()), rowStep,
                      [&](Plate_Area &i, Plate_Area &j) {
                          Plate_Area pair[2] = {i, j};
                          if (!AbsorbBackgroundSweep(pair, 2, rowStep))
                              return false;
                          i = pair[0];
                          return true;
                      });
}

bool SameRect(const VX_RECT &a, const VX_RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult SameCandidates(const std::vector<Plate_Area> &a,
                                          const std::vector<Plate_Area> &b) {
    for (size_t k = 0; k < a.size(); ++k) {
        const Plate_Area &x = a[k];
        const Plate_Area &y = b[k];
        const bool same =
            x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom &&
            x.componentCount == y.componentCount && x.oppositeCount == y.oppositeCount &&
            x.removed == y.removed && x.polarity == y.polarity &&
            std::equal(x.colour1, x.colour1 + 3, y.colour1) &&
            std::equal(x.colour2, x.colour2 + 3, y.colour2) &&
            SameRect(x.leftEndBox, y.leftEndBox) && SameRect(x.rightEndBox, y.rightEndBox);
        if (!same)
            return ::testing::AssertionFailure()
                   << "candidate " << k << " differs: plain " << x.left << "," << x.top << ","
                   << x.right << "," << x.bottom << " n" << x.componentCount << " r"
                   << int(x.removed) << " fast " << y.left << "," << y.top << "," << y.right << ","
                   << y.bottom << " n" << y.componentCount << " r" << int(y.removed);
    }
    return ::testing::AssertionSuccess();
}

struct Arena_Buffers {
    std::vector<uint8_t> a = std::vector<uint8_t>(1 << 16);
    std::vector<uint8_t> b;
    Work_Arena arena{};
    explicit Arena_Buffers(int32_t bytesB = 16 << 20) : b(static_cast<size_t>(bytesB)) {
        ArenaInit(&arena, a.data(), static_cast<int32_t>(a.size()), b.data(),
                  static_cast<int32_t>(b.size()));
    }
};

// Runs the plain sweeps of one kind to their end, keeping the candidates after each, and
// the engine's sweeps (run(candidates, n, sweep limit)) with every limit up to the last
// sweep and with none, each compared with the plain ones: the sweeps after the first take
// up again only the scans that can have changed, so every sweep is held to the plain one.
template <typename Plain_Sweep, typename Run>
void ExpectSameRuns(std::vector<Plate_Area> &plain, std::vector<Plate_Area> &fast,
                    Plain_Sweep plainSweep, Run run, const char *what) {
    const int32_t n = static_cast<int32_t>(fast.size());
    std::vector<std::vector<Plate_Area>> after = {plain};
    while (plainSweep(plain))
        after.push_back(plain);
    const int32_t joinedSweeps = static_cast<int32_t>(after.size()) - 1;
    for (int32_t limit = 1; limit <= joinedSweeps; ++limit) {
        std::vector<Plate_Area> limited = fast;
        ASSERT_EQ(run(limited.data(), n, limit), limit) << what << " up to sweep " << limit;
        ASSERT_TRUE(SameCandidates(after[static_cast<size_t>(limit)], limited))
            << what << " up to sweep " << limit;
    }
    ASSERT_EQ(run(fast.data(), n, std::numeric_limits<int32_t>::max()), joinedSweeps) << what;
    ASSERT_TRUE(SameCandidates(plain, fast)) << what;
}

// Runs the chain merge and the absorption to their ends both ways, with the shape filter
// between them as the locator does.
// A smaller stack B leaves the sweeps without the room for what they remember between
// sweeps, or for their indexes: they fall back on scanning more.
void ExpectSameSweeps(std::vector<Plate_Area> candidates, int32_t rowStep, int32_t aspect,
                      int32_t arenaBytes = 16 << 20) {
    std::sort(candidates.begin(), candidates.end(), CompareCandidateLeft);
    std::vector<Plate_Area> plain = candidates;
    std::vector<Plate_Area> fast = candidates;
    Arena_Buffers buffers(arenaBytes);
    const int32_t n = static_cast<int32_t>(fast.size());
    ExpectSameRuns(
        plain, fast, [rowStep](std::vector<Plate_Area> &c) { return PlainChain(c, rowStep); },
        [&](Plate_Area *c, int32_t count, int32_t limit) {
            return ChainMerge(c, count, rowStep, &buffers.arena, limit);
        },
        "chain merge");
    if (::testing::Test::HasFatalFailure())
        return;
    ShapeFilter(plain.data(), n, aspect);
    ShapeFilter(fast.data(), n, aspect);
    ExpectSameRuns(
        plain, fast, [rowStep](std::vector<Plate_Area> &c) { return PlainAbsorb(c, rowStep); },
        [&](Plate_Area *c, int32_t count, int32_t limit) {
            return AbsorbBackground(c, count, rowStep, &buffers.arena, limit);
        },
        "absorption");
    EXPECT_EQ(ArenaFreeB(&buffers.arena), static_cast<int32_t>(buffers.b.size()))
        << "the sweeps give their memory back";
}

// The absorption alone, both ways; returns the candidates after the engine's sweeps.
std::vector<Plate_Area> ExpectSameAbsorption(const std::vector<Plate_Area> &candidates,
                                             int32_t rowStep) {
    std::vector<Plate_Area> plain = candidates;
    std::vector<Plate_Area> fast = candidates;
    Arena_Buffers buffers;
    ExpectSameRuns(
        plain, fast, [rowStep](std::vector<Plate_Area> &v) { return PlainAbsorb(v, rowStep); },
        [&](Plate_Area *v, int32_t count, int32_t limit) {
            return AbsorbBackground(v, count, rowStep, &buffers.arena, limit);
        },
        "absorption");
    return fast;
}

::testing::AssertionResult SameTwoRowCandidates(const std::vector<Plate_Area> &a,
                                                const std::vector<Plate_Area> &b) {
    ::testing::AssertionResult same = SameCandidates(a, b);
    if (!same)
        return same;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].twoRow != b[k].twoRow || a[k].colourClass != b[k].colourClass ||
            a[k].score != b[k].score)
            return ::testing::AssertionFailure() << "candidate " << k << " differs in its class";
    }
    return ::testing::AssertionSuccess();
}

// The two-row merge with every pair on the way looked at (no arena) and with the pairs that
// cannot be two rows skipped. Returns how many two-row candidates the merge made.
int32_t ExpectSameTwoRowMerge(const std::vector<Plate_Area> &candidates,
                              const Locator_Params &params, probe::Front_End &front) {
    std::vector<Plate_Area> plain = candidates;
    std::vector<Plate_Area> fast = candidates;
    const int32_t n = static_cast<int32_t>(fast.size());
    TwoRowMerge(plain.data(), n, params, &front.settings());
    const int32_t freeBefore = ArenaFreeB(&front.settings().arena);
    TwoRowMerge(fast.data(), n, params, &front.settings(), &front.settings().arena);
    EXPECT_EQ(ArenaFreeB(&front.settings().arena), freeBefore) << "the merge gives its memory back";
    EXPECT_TRUE(SameTwoRowCandidates(plain, fast));
    int32_t made = 0;
    for (size_t k = 0; k < fast.size(); ++k)
        made += fast[k].twoRow != 0 && candidates[k].twoRow == 0 ? 1 : 0;
    return made;
}

// Random noise pixels, the grey image and the edge map of a front end.
void MakeNoiseImage(probe::Front_End &front, std::vector<uint8_t> &pixels, int32_t width,
                    int32_t height, std::mt19937 &random) {
    pixels.resize(static_cast<size_t>(width) * height * 3);
    for (uint8_t &byte : pixels)
        byte = static_cast<uint8_t>(random());
    front.MakeGrey(pixels.data(), width, height, 1);
    front.BuildEdges(probe::WholeImage(width, height));
}

// Boxes anywhere in a field of the given size, of few colours and two polarities, so that
// joins are frequent; heights from 0 to 60 so that misfits, far boxes and tall merged
// candidates all occur.
std::vector<Plate_Area> RandomLayoutOfBoxes(std::mt19937 &random, int32_t n, int32_t width,
                                            int32_t height) {
    const uint8_t palette[4][3] = {{240, 240, 240}, {230, 235, 240}, {20, 60, 200}, {200, 60, 60}};
    std::vector<Plate_Area> c;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t left = static_cast<int32_t>(random() % width);
        const int32_t top = static_cast<int32_t>(random() % height);
        const int32_t w = static_cast<int32_t>(random() % 20);
        const int32_t h = static_cast<int32_t>(random() % 61);
        const uint8_t polarity = random() % 2 == 0 ? kPolarityBright : kPolarityDark;
        Plate_Area a = CandidateFromBox(VX_RECT{left, top, left + w, top + h}, polarity);
        const uint8_t *colour = palette[random() % 4];
        std::copy(colour, colour + 3, a.colour1);
        a.componentCount = 1 + static_cast<int32_t>(random() % 5);
        c.push_back(a);
    }
    return c;
}

TEST(MergeSweepEquivalence, RandomLayoutsOfBoxes) {
    std::mt19937 random(20261214);
    for (int32_t trial = 0; trial < 400; ++trial) {
        const int32_t n = 2 + static_cast<int32_t>(random() % 300);
        const int32_t width = 50 + static_cast<int32_t>(random() % 600);
        const int32_t height = 20 + static_cast<int32_t>(random() % 300);
        const std::vector<Plate_Area> c = RandomLayoutOfBoxes(random, n, width, height);
        SCOPED_TRACE(trial);
        ExpectSameSweeps(c, trial % 3 == 0 ? 2 : 1, trial % 3 == 0 ? 70 : 35);
        if (HasFatalFailure())
            return;
    }
}

// Dense lines of boxes of like heights, as characters stand, in three greys, left of
// column 200: chains grow over several sweeps, so that scans are taken up again with the
// candidate they remembered grown or removed since, and with grown candidates before it.
std::vector<Plate_Area> DenseLinesOfLikeBoxes(std::mt19937 &random) {
    // Greys 25 apart are close, 50 apart not: a chain's mean colour moves as it grows, so
    // that a candidate that would have joined it may no longer, and the other way round.
    const uint8_t shades[3] = {200, 225, 250};
    std::vector<Plate_Area> c;
    const int32_t lines = 1 + static_cast<int32_t>(random() % 8);
    const int32_t spread = 2 + static_cast<int32_t>(random() % 4);
    for (int32_t line = 0; line < lines; ++line) {
        const int32_t top = static_cast<int32_t>(random() % 60);
        const int32_t h = 4 + static_cast<int32_t>(random() % 20);
        for (int32_t left = static_cast<int32_t>(random() % 20); left < 200;
             left += 1 + static_cast<int32_t>(random() % (spread * h))) {
            const int32_t t = top + static_cast<int32_t>(random() % 5) - 2;
            const int32_t bh = h + static_cast<int32_t>(random() % 7) - 3;
            const int32_t w = 1 + static_cast<int32_t>(random() % 8);
            Plate_Area a = CandidateFromBox(VX_RECT{left, t, left + w, t + bh},
                                            random() % 4 == 0 ? kPolarityDark : kPolarityBright);
            std::fill(a.colour1, a.colour1 + 3, shades[random() % 3]);
            c.push_back(a);
        }
    }
    return c;
}

// How many plain sweeps of one kind join something.
template <typename Plain_Sweep>
int32_t CountPlainSweeps(std::vector<Plate_Area> c, Plain_Sweep plainSweep) {
    std::sort(c.begin(), c.end(), CompareCandidateLeft);
    int32_t sweeps = 0;
    while (plainSweep(c))
        ++sweeps;
    return sweeps;
}

int32_t PlainChainSweeps(const std::vector<Plate_Area> &c, int32_t rowStep) {
    return CountPlainSweeps(
        c, [rowStep](std::vector<Plate_Area> &v) { return PlainChain(v, rowStep); });
}

TEST(MergeSweepEquivalence, DenseLinesOfLikeBoxes) {
    std::mt19937 random(20261215);
    int32_t manySweeps = 0;
    for (int32_t trial = 0; trial < 800; ++trial) {
        const int32_t rowStep = trial % 2 == 0 ? 1 : 2;
        const std::vector<Plate_Area> c = DenseLinesOfLikeBoxes(random);
        SCOPED_TRACE(trial);
        manySweeps += PlainChainSweeps(c, rowStep) > 2 ? 1 : 0;
        ExpectSameSweeps(c, rowStep, 35 * rowStep);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(manySweeps, 15) << "enough layouts take more than two sweeps that join";
}

// Dense lines and random boxes among many more lone flat boxes further right, as on noise:
// few candidates grow in each sweep, so that the index of all candidates is kept from sweep
// to sweep and the ones grown since it was built are found through an index of their own.
TEST(MergeSweepEquivalence, FewGrowingAmongManyLoneBoxes) {
    std::mt19937 random(20261216);
    for (int32_t trial = 0; trial < 600; ++trial) {
        const int32_t rowStep = trial % 4 < 2 ? 1 : 2;
        std::vector<Plate_Area> c = trial % 2 == 0 ? DenseLinesOfLikeBoxes(random)
                                                   : RandomLayoutOfBoxes(random, 200, 300, 100);
        // Two rows high and ten columns apart: each ends the scan of the one before, and
        // none fits the lines' heights.
        const auto lone = static_cast<int32_t>(40 * c.size());
        for (int32_t k = 0; k < lone; ++k) {
            const int32_t left = 1000 + 10 * k;
            c.push_back(CandidateFromBox(VX_RECT{left, 0, left + 1, 2}, kPolarityBright));
        }
        SCOPED_TRACE(trial);
        ExpectSameSweeps(c, rowStep, 35 * rowStep);
        if (HasFatalFailure())
            return;
    }
}

// Chains of both polarities that absorb one another over several sweeps, among flat boxes
// that never join: the sweeps after the first look only at the chains still scanning and
// at the ones grown in the sweep before.
std::vector<Plate_Area> ChainsAmongFlatBoxes(std::mt19937 &random, int32_t width, int32_t height) {
    std::vector<Plate_Area> c;
    const int32_t chains = 40 + static_cast<int32_t>(random() % 120);
    for (int32_t k = 0; k < chains; ++k) {
        const int32_t left = static_cast<int32_t>(random() % width);
        const int32_t top = static_cast<int32_t>(random() % height);
        const int32_t w = 10 + static_cast<int32_t>(random() % 40);
        const int32_t h = 8 + static_cast<int32_t>(random() % 60);
        Plate_Area a = CandidateFromBox(VX_RECT{left, top, left + w, top + h},
                                        random() % 2 == 0 ? kPolarityBright : kPolarityDark);
        a.componentCount = 3 + static_cast<int32_t>(random() % 4);
        std::fill(a.colour1, a.colour1 + 3, static_cast<uint8_t>(random()));
        c.push_back(a);
    }
    const int32_t flat = 3 * chains;
    for (int32_t k = 0; k < flat; ++k) {
        const int32_t left = static_cast<int32_t>(random() % width);
        const int32_t top = static_cast<int32_t>(random() % height);
        c.push_back(CandidateFromBox(VX_RECT{left, top, left + 3, top + 2}, kPolarityBright));
    }
    std::sort(c.begin(), c.end(), CompareCandidateLeft);
    return c;
}

TEST(MergeSweepEquivalence, AbsorptionAmongFlatBoxesOverSeveralSweeps) {
    std::mt19937 random(20261217);
    int32_t manySweeps = 0;
    for (int32_t trial = 0; trial < 200; ++trial) {
        const int32_t rowStep = trial % 2 == 0 ? 1 : 2;
        const std::vector<Plate_Area> c =
            ChainsAmongFlatBoxes(random, 100 + static_cast<int32_t>(random() % 300),
                                 40 + static_cast<int32_t>(random() % 200));
        SCOPED_TRACE(trial);
        const int32_t plainSweeps = CountPlainSweeps(
            c, [rowStep](std::vector<Plate_Area> &v) { return PlainAbsorb(v, rowStep); });
        manySweeps += plainSweeps > 2 ? 1 : 0;
        ExpectSameAbsorption(c, rowStep);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(manySweeps, 50) << "enough layouts take more than two sweeps that absorb";
}

// A wide chain that absorbs nothing in the first sweep, while each of 70 narrow dark
// chains below it absorbs the bright one beside it; the last one's bright neighbour reaches
// up into the wide chain's rows, so that only that last one, once grown, overlaps the wide
// chain enough to be absorbed by it in the second sweep, past all the others.
TEST(MergeSweepEquivalence, AbsorptionTakesAChainGrownInTheSweepBefore) {
    std::vector<Plate_Area> c;
    const auto add = [&c](int32_t left, int32_t top, int32_t right, int32_t bottom,
                          uint8_t polarity) {
        Plate_Area a = CandidateFromBox(VX_RECT{left, top, right, bottom}, polarity);
        a.componentCount = 4;
        c.push_back(a);
    };
    add(0, 0, 1000, 40, kPolarityBright);
    const int32_t pairs = 70;
    for (int32_t m = 0; m < pairs; ++m) {
        const int32_t left = 10 + 14 * m;
        add(left, 200, left + 12, 240, kPolarityDark);
        add(left + 1, m == pairs - 1 ? 10 : 190, left + 13, 250, kPolarityBright);
    }
    for (const int32_t rowStep : {1, 2}) {
        SCOPED_TRACE(rowStep);
        EXPECT_EQ(ExpectSameAbsorption(c, rowStep)[0].oppositeCount, 4)
            << "the wide chain absorbs in the second sweep";
    }
}

// A chain absorbs one of the other polarity whose columns overlap its own by d (10 where
// the taller is more than 40 rows high, else 20) and whose rows overlap by d / 2; one
// column or row less, it does not. Each pair through the sweeps and through the plain scan.
TEST(MergeSweepEquivalence, AbsorptionAtTheLeastOverlaps) {
    struct Case {
        VX_RECT other; // the chain at 0, 0, 30, 20 faces this one
        bool absorbed;
    };
    const Case cases[] = {
        {VX_RECT{20, 15, 40, 65}, true},  // 50 rows high: 10 columns, 5 rows
        {VX_RECT{21, 15, 40, 65}, false}, // 9 columns
        {VX_RECT{20, 16, 40, 65}, false}, // 4 rows
        {VX_RECT{10, 10, 40, 30}, true},  // 20 rows high: 20 columns, 10 rows
        {VX_RECT{11, 10, 40, 30}, false}, // 19 columns
        {VX_RECT{10, 11, 40, 30}, false}, // 9 rows
    };
    for (const Case &pair : cases) {
        for (const int32_t rowStep : {1, 2}) {
            SCOPED_TRACE(::testing::Message()
                         << pair.other.left << "," << pair.other.top << " row step " << rowStep);
            std::vector<Plate_Area> c = {CandidateFromBox(VX_RECT{0, 0, 30, 20}, kPolarityBright),
                                         CandidateFromBox(pair.other, kPolarityDark)};
            for (Plate_Area &a : c)
                a.componentCount = 4;
            EXPECT_EQ(ExpectSameAbsorption(c, rowStep)[1].removed != 0, pair.absorbed);
        }
    }
}

// Tall boxes of a few colours whose chains grow over several sweeps, so that a grown
// candidate comes to end a scan nearer than before and a later one then comes to join the
// scanning candidate beyond that new end: the sweeps must not take the scan up there.
TEST(MergeSweepEquivalence, ScanEndMovesNearerInALaterSweep) {
    struct Box_Row {
        int32_t left, top, right, bottom;
        uint8_t r, g, b, polarity;
    };
    const Box_Row rows[] = {
        {7, 8, 11, 49, 200, 60, 60, 0},       {34, 6, 36, 41, 230, 235, 240, 0},
        {35, 14, 44, 54, 200, 60, 60, 128},   {70, 3, 81, 52, 230, 235, 240, 0},
        {75, 1, 78, 34, 200, 60, 60, 0},      {97, 4, 107, 63, 20, 60, 200, 128},
        {104, 7, 110, 49, 230, 235, 240, 0},  {168, 11, 176, 44, 230, 235, 240, 0},
        {217, 22, 224, 54, 200, 60, 60, 0},   {218, 12, 225, 53, 200, 60, 60, 128},
        {243, 8, 250, 52, 20, 60, 200, 128},  {276, 3, 287, 40, 240, 240, 240, 0},
        {287, 20, 287, 48, 200, 60, 60, 0},   {288, 14, 291, 53, 230, 235, 240, 0},
        {291, 15, 295, 56, 200, 60, 60, 128}, {306, 5, 313, 53, 20, 60, 200, 128},
        {381, 1, 382, 39, 240, 240, 240, 0},  {391, 3, 393, 51, 230, 235, 240, 0},
        {400, 12, 406, 52, 200, 60, 60, 128}, {436, 2, 437, 44, 240, 240, 240, 0},
        {450, 4, 452, 58, 230, 235, 240, 0},  {454, 4, 458, 60, 20, 60, 200, 128}};
    std::vector<Plate_Area> c;
    for (const Box_Row &row : rows) {
        Plate_Area a =
            CandidateFromBox(VX_RECT{row.left, row.top, row.right, row.bottom}, row.polarity);
        a.colour1[0] = row.r;
        a.colour1[1] = row.g;
        a.colour1[2] = row.b;
        c.push_back(a);
    }
    ExpectSameSweeps(c, 1, 35);
}

TEST(MergeSweepEquivalence, ComponentsOfNoiseImages) {
    std::mt19937 random(7);
    struct Case {
        int32_t width;
        int32_t height;
        int32_t rowStep;
    };
    for (const Case &size : {Case{640, 480, 1}, Case{300, 1200, 1}, Case{1280, 720, 1},
                             Case{640, 480, 2}, Case{300, 600, 2}, Case{1280, 720, 2}}) {
        const int32_t width = size.width;
        const int32_t height = size.height;
        const int32_t rowStep = size.rowStep;
        std::vector<uint8_t> pixels;
        probe::Front_End front(70, 400);
        ASSERT_TRUE(front.ok());
        front.settings().rowStep = rowStep;
        MakeNoiseImage(front, pixels, width, height, random);
        for (uint8_t pass = 0; pass < 2; ++pass) {
            std::vector<Plate_Area> c;
            for (const Edge_Component &e :
                 front.Components(pass, 70, 400, probe::WholeImage(width, height))) {
                Plate_Area a =
                    CandidateFromBox(VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity);
                // Colours of noise are all alike: give them a few distinct ones so that
                // some pairs join and some do not.
                const uint8_t shade = static_cast<uint8_t>(200 + 20 * ((e.left + e.top) % 3));
                a.colour1[0] = a.colour1[1] = a.colour1[2] = shade;
                c.push_back(a);
            }
            ASSERT_GT(c.size(), 100u);
            SCOPED_TRACE(::testing::Message() << width << "x" << height << " row step " << rowStep
                                              << " pass " << int(pass));
            ExpectSameSweeps(c, rowStep, 35 * rowStep);
            if (HasFatalFailure())
                return;
        }
    }
}

// The same sweeps where stack B holds too little for the indexes, or for the ends and grown
// candidates kept between sweeps as well: the scans they fall back on give the same result.
TEST(MergeSweepEquivalence, ComponentsOfNoiseImagesInTightArenas) {
    std::mt19937 random(13);
    const int32_t width = 640;
    const int32_t height = 480;
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    front.settings().rowStep = 2;
    std::vector<uint8_t> pixels;
    MakeNoiseImage(front, pixels, width, height, random);
    std::vector<Plate_Area> c;
    for (const Edge_Component &e : front.Components(0, 70, 400, probe::WholeImage(width, height))) {
        Plate_Area a = CandidateFromBox(VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity);
        a.colour1[0] = a.colour1[1] = a.colour1[2] =
            static_cast<uint8_t>(200 + 20 * ((e.left + e.top) % 3));
        c.push_back(a);
    }
    ASSERT_GT(c.size(), 1000u);
    const int32_t n = static_cast<int32_t>(c.size());
    // From nothing at all up to room for everything, through room for what is kept
    // between sweeps but not for every index.
    for (const int32_t bytes : {0, 18 * n, 20 * n, 26 * n, 30 * n, 34 * n, 40 * n, 48 * n}) {
        SCOPED_TRACE(::testing::Message() << "stack B of " << bytes << " bytes");
        ExpectSameSweeps(c, 2, 70, bytes);
        if (HasFatalFailure())
            return;
    }
}

// The two-row merge on what the locator hands it: the candidates of noise images after the
// chain merge, the absorption and the colour classes, in both row steps. Every class is
// given out in turn as well, so that many pairs are tried as two rows.
TEST(MergeSweepEquivalence, TwoRowMergeOnNoiseImages) {
    std::mt19937 random(11);
    struct Case {
        int32_t width;
        int32_t height;
        int32_t rowStep;
    };
    int32_t made = 0;
    // A narrow strip as well, where many candidates start in one column.
    for (const Case &size :
         {Case{640, 480, 1}, Case{300, 600, 2}, Case{640, 480, 2}, Case{120, 1200, 2}}) {
        probe::Front_End front(70, 400);
        ASSERT_TRUE(front.ok());
        front.settings().rowStep = size.rowStep;
        front.settings().layout5Enable = 1;
        std::vector<uint8_t> pixels;
        MakeNoiseImage(front, pixels, size.width, size.height, random);
        const Locator_Params params = MakeLocatorParams(70, 200, front.settings());
        for (uint8_t pass = 0; pass < 2; ++pass) {
            std::vector<Plate_Area> c;
            for (const Edge_Component &e :
                 front.Components(pass, 70, 200, probe::WholeImage(size.width, size.height)))
                c.push_back(
                    CandidateFromBox(VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity));
            const int32_t n = static_cast<int32_t>(c.size());
            Work_Arena *arena = &front.settings().arena;
            CandidateOwnAndOtherColours(c.data(), n, &front.settings());
            std::sort(c.begin(), c.end(), CompareCandidateLeft);
            ChainMerge(c.data(), n, params.rowStep, arena);
            ShapeFilter(c.data(), n, params.aspect);
            AbsorbBackground(c.data(), n, params.rowStep, arena);
            ShapeFilter(c.data(), n, params.aspect);
            AssignCandidateColours(c.data(), n, &front.settings());
            SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " row step "
                                              << size.rowStep << " pass " << int(pass));
            made += ExpectSameTwoRowMerge(c, params, front);
            for (int32_t k = 0; k < n; ++k)
                c[static_cast<size_t>(k)].colourClass = 1 + k % 5;
            made += ExpectSameTwoRowMerge(c, params, front);
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(made, 10) << "the noise makes two-row candidates to compare";
}

// Random stacks of boxes over a noise image: rows above and below each other, inside each
// other's columns, of every colour class, so that proposals, ties and replaced candidates
// (whose new shape the row index does not know) are frequent.
TEST(MergeSweepEquivalence, TwoRowMergeOnRandomStacks) {
    std::mt19937 random(20261215);
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    std::vector<uint8_t> pixels;
    const int32_t width = 640;
    const int32_t height = 480;
    MakeNoiseImage(front, pixels, width, height, random);
    const uint8_t palette[3][3] = {{230, 200, 40}, {240, 240, 240}, {30, 30, 30}};
    int32_t made = 0;
    for (int32_t trial = 0; trial < 300; ++trial) {
        const int32_t rowStep = trial % 2 == 0 ? 1 : 2;
        front.settings().rowStep = rowStep;
        front.settings().layout5Enable = 1;
        front.settings().layout7Enable = trial % 3 == 0 ? 1 : 0;
        const Locator_Params params = MakeLocatorParams(70, 200, front.settings());
        std::vector<Plate_Area> c;
        const int32_t stacks = 1 + static_cast<int32_t>(random() % 40);
        for (int32_t k = 0; k < stacks; ++k) {
            // Every third trial the stacks start at few columns, and the upper row starts
            // where the lower one starts: the scan of a candidate that can only be an upper
            // row looks at those alone.
            const bool sameLefts = trial % 3 == 1;
            const int32_t left =
                static_cast<int32_t>(sameLefts ? 40 * (random() % 12) : random() % (width - 120));
            const int32_t top = 20 + static_cast<int32_t>(random() % (height - 120));
            const int32_t w = 10 + static_cast<int32_t>(random() % 100);
            const int32_t h = 2 + static_cast<int32_t>(random() % 40);
            // The lower row, and an upper one inside its columns whose rows come near.
            const int32_t upperH = 2 + static_cast<int32_t>(random() % 30);
            const int32_t inset = sameLefts ? 0 : static_cast<int32_t>(random() % (w / 2 + 1));
            const int32_t gap = static_cast<int32_t>(random() % 12) - 4;
            const VX_RECT boxes[2] = {VX_RECT{left, top, left + w, top + h},
                                      VX_RECT{left + inset, std::max(top - gap - upperH, 0),
                                              left + w - inset / 2, std::max(top - gap, 1)}};
            for (const VX_RECT &box : boxes) {
                const uint8_t polarity = random() % 2 == 0 ? kPolarityBright : kPolarityDark;
                Plate_Area a = CandidateFromBox(box, polarity);
                const uint8_t *colour = palette[random() % 3];
                std::copy(colour, colour + 3, a.colour1);
                const uint8_t *background = palette[random() % 3];
                std::copy(background, background + 3, a.colour2);
                a.componentCount = 1 + static_cast<int32_t>(random() % 8);
                a.oppositeCount = static_cast<int32_t>(random() % 3);
                a.colourClass = static_cast<int32_t>(random() % 6);
                a.removed = random() % 10 == 0 ? 1 : 0;
                c.push_back(a);
            }
        }
        if (trial % 4 != 3)
            std::sort(c.begin(), c.end(), CompareCandidateLeft);
        SCOPED_TRACE(trial);
        made += ExpectSameTwoRowMerge(c, params, front);
        if (HasFailure())
            return;
    }
    EXPECT_GT(made, 100) << "the stacks make two-row candidates to compare";
}

} // namespace
} // namespace lpr
