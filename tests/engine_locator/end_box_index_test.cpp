// The end-box index of the chain merge against a plain filter over the candidates: the
// first candidate between two indexes of a polarity's side with an end box whose top lies
// in one of two row spans, and that the caller accepts, is the one a look at every
// candidate in turn finds; for the index of all candidates and for one of a chosen few (the
// ones that grew), with spans apart, overlapping and equal, while the base moves on, and
// again from the first base after a rewind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/end_box_index.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

bool Dark(uint8_t polarity) {
    return polarity == kPolarityDark;
}

bool TopIn(int32_t top, const int32_t spans[2][2]) {
    return (spans[0][0] <= top && top <= spans[0][1]) || (spans[1][0] <= top && top <= spans[1][1]);
}

TEST(EndBoxIndex, FirstAcceptedIsWhatALookAtEveryCandidateFinds) {
    std::mt19937 random(43);
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    Work_Arena *arena = &front.settings().arena;
    const int32_t freeBefore = ArenaFreeB(arena);
    int32_t found = 0;
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 800);
        const int32_t height = 5 + static_cast<int32_t>(random() % 300);
        std::vector<Plate_Area> c(static_cast<size_t>(n));
        for (Plate_Area &a : c) {
            a.left = static_cast<int32_t>(random() % 1000);
            a.leftEndBox.top = static_cast<int32_t>(random() % height);
            // Mostly one box at both ends, as for a single component.
            a.rightEndBox.top =
                random() % 3 == 0 ? static_cast<int32_t>(random() % height) : a.leftEndBox.top;
            a.polarity = random() % 2 == 0 ? kPolarityDark : kPolarityBright;
            a.removed = random() % 8 == 0 ? 1 : 0;
        }
        std::sort(c.begin(), c.end(),
                  [](const Plate_Area &a, const Plate_Area &b) { return a.left < b.left; });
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
        std::vector<bool> accepted(static_cast<size_t>(n));
        // A second pass over the bases from the start, after a rewind.
        for (int32_t pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                boxes.Rewind();
            for (int32_t base = 0; base < n; base += 1 + static_cast<int32_t>(random() % 20)) {
                const int32_t from = base + static_cast<int32_t>(random() % 10);
                const int32_t to = from + static_cast<int32_t>(random() % 200) - 5;
                int32_t spans[2][2];
                for (auto &span : spans) {
                    span[0] = static_cast<int32_t>(random() % (height + 20)) - 10;
                    span[1] = span[0] + static_cast<int32_t>(random() % 12);
                }
                if (random() % 2 == 0)
                    std::copy(spans[0], spans[0] + 2, spans[1]);
                const uint8_t polarity = random() % 2 == 0 ? kPolarityDark : kPolarityBright;
                for (size_t k = 0; k < accepted.size(); ++k)
                    accepted[k] = random() % 3 != 0 && c[k].polarity == polarity;
                int32_t expected = -1;
                for (int32_t j = from; j <= std::min(to, n - 1) && expected < 0; ++j) {
                    const Plate_Area &a = c[static_cast<size_t>(j)];
                    if (listed[static_cast<size_t>(j)] && a.removed == 0 &&
                        Dark(a.polarity) == Dark(polarity) &&
                        (TopIn(a.leftEndBox.top, spans) || TopIn(a.rightEndBox.top, spans)) &&
                        accepted[static_cast<size_t>(j)])
                        expected = j;
                }
                const int32_t first =
                    boxes.FirstAccepted(base, from, to, spans, polarity, [&](int32_t j) {
                        return accepted[static_cast<size_t>(j)];
                    });
                ASSERT_EQ(first, expected)
                    << "round " << round << " base " << base << " from " << from << " to " << to;
                found += first >= 0 ? 1 : 0;
            }
        }
        boxes.Release(arena);
    }
    EXPECT_EQ(ArenaFreeB(arena), freeBefore);
    EXPECT_GT(found, 200) << "enough queries find a candidate to compare";
}

} // namespace
} // namespace lpr
