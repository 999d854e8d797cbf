// The row index of the locator's merges against a plain filter over the candidates: every
// walk gives, in ascending order, exactly the candidates between its ends that take part
// (not removed, not upside down, accepted by the filter) and whose rows meet its span,
// for short walks (one candidate at a time) and long ones (by bands), after removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/row_overlap_index.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

bool Tall(const Plate_Area &c) {
    return c.bottom - c.top > 6;
}

TEST(RowOverlapIndex, WalksGiveTheCandidatesWhoseRowsMeetTheSpan) {
    std::mt19937 random(31);
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    Work_Arena *arena = &front.settings().arena;
    int32_t found = 0;
    for (int32_t round = 0; round < 40; ++round) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 400);
        const int32_t height = 20 + static_cast<int32_t>(random() % 3000);
        std::vector<Plate_Area> c(static_cast<size_t>(n));
        for (Plate_Area &a : c) {
            // Rows inside the image, as the locator's candidates have them.
            a.top = static_cast<int32_t>(random() % height);
            a.bottom = a.top + static_cast<int32_t>(random() % 40) - 3; // some upside down
            a.removed = random() % 10 == 0 ? 1 : 0;
        }
        const bool filtered = round % 2 == 1;
        Row_Overlap_Index rows;
        ASSERT_TRUE(rows.Build(c.data(), n, arena, filtered ? &Tall : nullptr));
        std::vector<bool> gone(static_cast<size_t>(n));
        for (int32_t walkNo = 0; walkNo < 60; ++walkNo) {
            if (random() % 3 == 0) {
                const int32_t k = static_cast<int32_t>(random() % n);
                rows.Remove(k);
                gone[k] = true;
            }
            const int32_t from = static_cast<int32_t>(random() % n);
            // Up to the last candidate at most; empty walks too.
            const int32_t to =
                std::min(n - 1, from + static_cast<int32_t>(random() % (n - from + 5)) - 3);
            const int32_t top = static_cast<int32_t>(random() % (height + 40)) - 20;
            // Spans may reach above the image (a candidate's rows less half its height).
            const int32_t bottom = std::max(top + static_cast<int32_t>(random() % 60), 0);
            std::vector<int32_t> expected;
            for (int32_t k = from; k <= to; ++k) {
                const Plate_Area &a = c[k];
                const bool part =
                    a.removed == 0 && !gone[k] && a.bottom >= a.top && (!filtered || Tall(a));
                if (part && a.top <= bottom && a.bottom >= top)
                    expected.push_back(k);
            }
            Row_Overlap_Index::Walk walk;
            rows.StartWalk(from, to, top, bottom, &walk);
            std::vector<int32_t> walked;
            for (int32_t k; (k = rows.Next(&walk)) >= 0;)
                walked.push_back(k);
            ASSERT_EQ(walked, expected)
                << "round " << round << " walk " << walkNo << " from " << from << " to " << to
                << " rows " << top << ".." << bottom;
            found += static_cast<int32_t>(walked.size());
        }
        rows.Release(arena);
    }
    EXPECT_GT(found, 1000);
}

// Candidates whose rows lie wholly above the image (the walks' spans may reach there) are
// listed in the first band, as the walks expect them; the lists take room for them and
// write nothing past the room they take from stack B.
TEST(RowOverlapIndex, RowsAboveTheImageStayInsideTheIndex) {
    probe::Front_End front(70, 400);
    ASSERT_TRUE(front.ok());
    Work_Arena *arena = &front.settings().arena;
    // More candidates than a walk looks at one by one: the walk goes by bands.
    std::vector<Plate_Area> c(2 * Row_Overlap_Index::kDirectWalk);
    for (size_t k = 0; k < c.size(); ++k) {
        c[k].top = k % 2 == 0 ? -9 - static_cast<int32_t>(k) : static_cast<int32_t>(k);
        c[k].bottom = k % 2 == 0 ? -2 : 20 + static_cast<int32_t>(k);
    }
    const int32_t n = static_cast<int32_t>(c.size());
    uint8_t *freeStart = arena->topB;
    std::fill(freeStart, arena->endB, uint8_t{0xA5});
    Row_Overlap_Index rows;
    ASSERT_TRUE(rows.Build(c.data(), n, arena));
    EXPECT_TRUE(std::all_of(arena->topB, arena->endB, [](uint8_t b) { return b == 0xA5; }))
        << "written past the index's room";
    Row_Overlap_Index::Walk walk;
    rows.StartWalk(0, n - 1, -20, 0, &walk);
    std::vector<int32_t> walked;
    for (int32_t k; (k = rows.Next(&walk)) >= 0;)
        walked.push_back(k);
    std::vector<int32_t> above;
    for (int32_t k = 0; k < n; k += 2)
        above.push_back(k);
    EXPECT_EQ(walked, above);
    rows.Release(arena);
    EXPECT_EQ(arena->topB, freeStart);
}

} // namespace
} // namespace lpr
