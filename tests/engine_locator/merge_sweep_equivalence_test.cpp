// The locator's merge sweeps skip pairs that cannot join; these tests hold them to the plain
// scan over every pair, on random candidate layouts and on the components of noise images.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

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
    std::vector<uint8_t> b = std::vector<uint8_t>(16 << 20);
    Work_Arena arena{};
    Arena_Buffers() {
        ArenaInit(&arena, a.data(), static_cast<int32_t>(a.size()), b.data(),
                  static_cast<int32_t>(b.size()));
    }
};

// Runs the chain merge and the absorption to their ends both ways, with the shape filter
// between them as the locator does, and compares after every sweep.
void ExpectSameSweeps(std::vector<Plate_Area> candidates, int32_t rowStep, int32_t aspect) {
    std::sort(candidates.begin(), candidates.end(), CompareCandidateLeft);
    std::vector<Plate_Area> plain = candidates;
    std::vector<Plate_Area> fast = candidates;
    Arena_Buffers buffers;
    const int32_t n = static_cast<int32_t>(fast.size());
    for (int32_t sweep = 0;; ++sweep) {
        const bool plainJoined = PlainChain(plain, rowStep);
        const bool fastJoined = ChainMergeSweep(fast.data(), n, rowStep, &buffers.arena);
        ASSERT_EQ(plainJoined, fastJoined) << "chain sweep " << sweep;
        ASSERT_TRUE(SameCandidates(plain, fast)) << "chain sweep " << sweep;
        if (!plainJoined)
            break;
    }
    ShapeFilter(plain.data(), n, aspect);
    ShapeFilter(fast.data(), n, aspect);
    for (int32_t sweep = 0;; ++sweep) {
        const bool plainJoined = PlainAbsorb(plain, rowStep);
        const bool fastJoined = AbsorbBackgroundSweep(fast.data(), n, rowStep, &buffers.arena);
        ASSERT_EQ(plainJoined, fastJoined) << "absorption sweep " << sweep;
        ASSERT_TRUE(SameCandidates(plain, fast)) << "absorption sweep " << sweep;
        if (!plainJoined)
            break;
    }
    EXPECT_EQ(ArenaFreeB(&buffers.arena), static_cast<int32_t>(buffers.b.size()))
        << "the sweeps give their memory back";
}

TEST(MergeSweepEquivalence, RandomLayoutsOfBoxes) {
    std::mt19937 random(20261214);
    // Few colours and two polarities, so that joins are frequent; heights from 0 to 60 so
    // that misfits, far boxes and tall merged candidates all occur.
    const uint8_t palette[4][3] = {{240, 240, 240}, {230, 235, 240}, {20, 60, 200}, {200, 60, 60}};
    for (int32_t trial = 0; trial < 400; ++trial) {
        const int32_t n = 2 + static_cast<int32_t>(random() % 300);
        const int32_t width = 50 + static_cast<int32_t>(random() % 600);
        const int32_t height = 20 + static_cast<int32_t>(random() % 300);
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
        SCOPED_TRACE(trial);
        ExpectSameSweeps(c, trial % 3 == 0 ? 2 : 1, trial % 3 == 0 ? 70 : 35);
        if (HasFatalFailure())
            return;
    }
}

TEST(MergeSweepEquivalence, ComponentsOfNoiseImages) {
    std::mt19937 random(7);
    for (const auto &size : {std::pair{640, 480}, std::pair{300, 1200}, std::pair{1280, 720}}) {
        const int32_t width = size.first;
        const int32_t height = size.second;
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
        for (uint8_t &byte : pixels)
            byte = static_cast<uint8_t>(random());
        probe::Front_End front(70, 400);
        ASSERT_TRUE(front.ok());
        front.MakeGrey(pixels.data(), width, height, 1);
        front.BuildEdges(probe::WholeImage(width, height));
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
            SCOPED_TRACE(::testing::Message() << width << "x" << height << " pass " << int(pass));
            ExpectSameSweeps(c, 1, 35);
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
} // namespace lpr
