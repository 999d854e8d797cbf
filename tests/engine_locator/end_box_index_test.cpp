// The end-box index of the chain merge against a plain filter over the candidates: the
// first candidate between two indexes of a polarity's side with an end box that lines up
// with one of two given boxes, and that the caller accepts, is the one a look at every
// candidate in turn finds, and the candidates lining up there are the ones it visits; for
// the index of all candidates and for one of a chosen few (the ones that grew), with the
// given boxes apart, sharing a top and equal, while the base moves on, and again from the
// first base after a rewind; and so for the index of all refreshed after some candidates
// grew or were removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/candidate_pairs.h"
#include "engine/end_box_index.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

bool Dark(uint8_t polarity) {
    return polarity == kPolarityDark;
}

// A box of the given top and of a height from -2 to 30: flat and upside-down boxes as well.
VX_RECT RandomBox(std::mt19937 &random, int32_t top) {
    const int32_t h = static_cast<int32_t>(random() % 33) - 2;
    return VX_RECT{0, top, 0, top + h};
}

bool LinesUpWithEither(const Plate_Area &a, const VX_RECT &own, const VX_RECT &other) {
    for (const VX_RECT &box : {a.leftEndBox, a.rightEndBox}) {
        if (EndBoxesLineUp(own, box) || EndBoxesLineUp(other, box))
            return true;
    }
    return false;
}

// Random candidates sorted by left edge, a few removed, with end boxes in rows 0 .. height.
std::vector<Plate_Area> RandomCandidates(std::mt19937 &random, int32_t n, int32_t height) {
    std::vector<Plate_Area> c(static_cast<size_t>(n));
    for (Plate_Area &a : c) {
        a.left = static_cast<int32_t>(random() % 1000);
        a.leftEndBox = RandomBox(random, static_cast<int32_t>(random() % height));
        // Mostly one box at both ends, as for a single component; else another box, at
        // times of the same top.
        a.rightEndBox = a.leftEndBox;
        if (random() % 3 == 0)
            a.rightEndBox =
                RandomBox(random, random() % 2 == 0 ? a.leftEndBox.top
                                                    : static_cast<int32_t>(random() % height));
        a.top = std::min(a.leftEndBox.top, a.rightEndBox.top);
        a.bottom = std::max(a.leftEndBox.bottom, a.rightEndBox.bottom) +
                   static_cast<int32_t>(random() % 4);
        a.polarity = random() % 2 == 0 ? kPolarityDark : kPolarityBright;
        a.removed = random() % 8 == 0 ? 1 : 0;
    }
    std::sort(c.begin(), c.end(),
              [](const Plate_Area &a, const Plate_Area &b) { return a.left < b.left; });
    return c;
}

// How much taller than an end box listed its candidate is, at most; the least int32 when
// none is listed.
int32_t MostOver(const std::vector<Plate_Area> &c, const std::vector<bool> &listed) {
    int32_t mostOver = std::numeric_limits<int32_t>::min();
    for (size_t k = 0; k < c.size(); ++k) {
        const Plate_Area &a = c[k];
        for (const VX_RECT &box : {a.leftEndBox, a.rightEndBox}) {
            if (listed[k] && a.removed == 0 && box.bottom >= box.top)
                mostOver = std::max(mostOver, (a.bottom - a.top) - (box.bottom - box.top));
        }
    }
    return mostOver;
}

struct Query_Counts {
    int32_t found = 0;
    int32_t lined = 0;
};

// Holds the index's searches to a plain filter over the candidates listed (not removed),
// for random boxes and ranges, while the base moves on and again after a rewind.
void ExpectPlainFilter(End_Box_Index &boxes, const std::vector<Plate_Area> &c,
                       const std::vector<bool> &listed, std::mt19937 &random, int32_t height,
                       Query_Counts *counts, const char *what) {
    const int32_t n = static_cast<int32_t>(c.size());
    std::vector<bool> accepted(static_cast<size_t>(n));
    // A second pass over the bases from the start, after a rewind.
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            boxes.Rewind();
        for (int32_t base = 0; base < n; base += 1 + static_cast<int32_t>(random() % 20)) {
            const int32_t from = base + static_cast<int32_t>(random() % 10);
            const int32_t to = from + static_cast<int32_t>(random() % 200) - 5;
            // The boxes looked for: at times one box, at times two of one top.
            const VX_RECT own =
                RandomBox(random, static_cast<int32_t>(random() % (height + 20)) - 10);
            VX_RECT other = own;
            if (random() % 2 == 0)
                other =
                    RandomBox(random, random() % 2 == 0
                                          ? own.top
                                          : static_cast<int32_t>(random() % (height + 20)) - 10);
            const uint8_t polarity = random() % 2 == 0 ? kPolarityDark : kPolarityBright;
            for (size_t k = 0; k < accepted.size(); ++k)
                accepted[k] = random() % 3 != 0 && c[k].polarity == polarity;
            const auto lining = [&](int32_t j) {
                const Plate_Area &a = c[static_cast<size_t>(j)];
                return listed[static_cast<size_t>(j)] && a.removed == 0 &&
                       Dark(a.polarity) == Dark(polarity) && LinesUpWithEither(a, own, other);
            };
            int32_t expected = -1;
            for (int32_t j = from; j <= std::min(to, n - 1) && expected < 0; ++j) {
                if (lining(j) && accepted[static_cast<size_t>(j)])
                    expected = j;
            }
            const int32_t first =
                boxes.FirstAccepted(base, from, to, own, other, polarity,
                                    [&](int32_t j) { return accepted[static_cast<size_t>(j)]; });
            ASSERT_EQ(first, expected)
                << what << " base " << base << " from " << from << " to " << to;
            counts->found += first >= 0 ? 1 : 0;
            // Every candidate lining up in the range is visited, and no other, without
            // moving the rows' places for the next search.
            std::vector<bool> visited(static_cast<size_t>(n));
            boxes.ForEachLiningUp(from, to, own, other, polarity,
                                  [&](int32_t j) { visited[static_cast<size_t>(j)] = true; });
            for (int32_t j = 0; j < n; ++j) {
                const bool expectedVisit = j >= from && j <= to && lining(j);
                ASSERT_EQ(visited[static_cast<size_t>(j)], expectedVisit)
                    << what << " candidate " << j << " from " << from << " to " << to;
                counts->lined += expectedVisit ? 1 : 0;
            }
        }
    }
}

TEST(EndBoxIndex, FirstAcceptedIsWhatALookAtEveryCandidateFinds) {
    std::mt19937 random(43);
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    Work_Arena *arena = &front.settings().arena;
    const int32_t freeBefore = ArenaFreeB(arena);
    Query_Counts counts;
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 800);
        const int32_t height = 5 + static_cast<int32_t>(random() % 300);
        const std::vector<Plate_Area> c = RandomCandidates(random, n, height);
        // Half the rounds index a few chosen candidates only, in ascending order.
        const bool chosen = round % 2 == 1;
        std::vector<bool> listed(static_cast<size_t>(n), !chosen);
        std::vector<int32_t> few;
        for (int32_t k = 0; k < n && chosen; ++k) {
            if (random() % 5 == 0) {
                few.push_back(k);
                listed[static_cast<size_t>(k)] = true;
            }
        }
        End_Box_Index boxes;
        ASSERT_TRUE(
            chosen ? boxes.BuildOf(c.data(), few.data(), static_cast<int32_t>(few.size()), arena)
                   : boxes.Build(c.data(), n, arena));
        const int32_t mostOver = MostOver(c, listed);
        if (mostOver > std::numeric_limits<int32_t>::min()) {
            EXPECT_EQ(boxes.MostOverEndBoxes(), mostOver) << "round " << round;
        }
        const std::string what = "round " + std::to_string(round);
        ExpectPlainFilter(boxes, c, listed, random, height, &counts, what.c_str());
        boxes.Release(arena);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_EQ(ArenaFreeB(arena), freeBefore);
    EXPECT_GT(counts.found, 200) << "enough queries find a candidate to compare";
    EXPECT_GT(counts.lined, 1000) << "enough candidates line up to compare";
}

// The chain merge's changes between two sweeps: candidates grow by taking in the end boxes
// of later ones, which are removed, and some others are removed. The index of all, built
// before and refreshed with the grown ones, is searched as one built anew; and the index
// the refresh leaves of the grown ones as one built of those. Twice over, the second time
// refreshing a refreshed index.
TEST(EndBoxIndex, RefreshedIndexIsWhatOneBuiltAnewFinds) {
    std::mt19937 random(47);
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    Work_Arena *arena = &front.settings().arena;
    const int32_t freeBefore = ArenaFreeB(arena);
    Query_Counts counts;
    int32_t changedEntries = 0;
    for (int32_t round = 0; round < 40; ++round) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 800);
        const int32_t height = 5 + static_cast<int32_t>(random() % 300);
        std::vector<Plate_Area> c = RandomCandidates(random, n, height);
        End_Box_Index all;
        ASSERT_TRUE(all.Build(c.data(), n, arena));
        // Per candidate, the step in which it last changed; -1: never.
        std::vector<int32_t> changedIn(static_cast<size_t>(n), -1);
        for (int32_t step = 0; step < 2; ++step) {
            std::vector<int32_t> grown;
            for (int32_t i = 0; i < n; ++i) {
                Plate_Area &a = c[static_cast<size_t>(i)];
                if (a.removed != 0 || random() % 6 != 0)
                    continue;
                bool grew = false;
                for (int32_t j = i + 1; j < std::min(n, i + 4); ++j) {
                    Plate_Area &b = c[static_cast<size_t>(j)];
                    if (b.removed != 0 || random() % 2 == 0)
                        continue;
                    a.rightEndBox = b.rightEndBox;
                    a.top = std::min(a.top, b.top);
                    a.bottom = std::max(a.bottom, b.bottom);
                    b.removed = 1;
                    changedIn[static_cast<size_t>(j)] = step;
                    grew = true;
                }
                if (grew) {
                    grown.push_back(i);
                    changedIn[static_cast<size_t>(i)] = step;
                } else if (random() % 2 == 0) {
                    a.removed = 1;
                    changedIn[static_cast<size_t>(i)] = step;
                }
            }
            changedEntries += static_cast<int32_t>(grown.size());
            End_Box_Index fresh;
            ASSERT_TRUE(all.Refresh(c.data(), grown.data(), static_cast<int32_t>(grown.size()),
                                    changedIn.data(), step, &fresh, arena));
            const std::vector<bool> everyone(static_cast<size_t>(n), true);
            std::vector<bool> grownOnes(static_cast<size_t>(n), false);
            for (const int32_t k : grown)
                grownOnes[static_cast<size_t>(k)] = true;
            const int32_t mostOver = MostOver(c, everyone);
            if (mostOver > std::numeric_limits<int32_t>::min()) {
                EXPECT_GE(all.MostOverEndBoxes(), mostOver) << "round " << round;
            }
            const std::string what =
                "round " + std::to_string(round) + " step " + std::to_string(step);
            ExpectPlainFilter(fresh, c, grownOnes, random, height, &counts,
                              (what + " grown").c_str());
            fresh.Release(arena);
            ExpectPlainFilter(all, c, everyone, random, height, &counts, (what + " all").c_str());
            if (::testing::Test::HasFatalFailure())
                return;
        }
        all.Release(arena);
    }
    EXPECT_EQ(ArenaFreeB(arena), freeBefore);
    EXPECT_GT(changedEntries, 1000) << "enough candidates grow to compare";
    EXPECT_GT(counts.found, 200) << "enough queries find a candidate to compare";
}

} // namespace
} // namespace lpr
