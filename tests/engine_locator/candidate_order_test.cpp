// Sorting the candidates through small (key, place) pairs puts every record, ties included,
// where std::sort on the records themselves puts it, whatever the size of the list and
// however many keys are equal; with no room for the pairs it sorts the records directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/candidate_order.h"
#include "engine/plate_locator.h"

namespace lpr {
namespace {

// Keys are drawn below keyRange: with keyRange 1 every left is 0 and every score 0, and with
// keyRange 3 score runs from -1 to 1. `top` numbers the records, so two records with equal keys
// still differ in their bytes and any swapped tie shows up in the comparison.
std::vector<Plate_Area> RandomCandidates(int32_t n, int32_t keyRange, std::mt19937 &random) {
    std::vector<Plate_Area> c(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        Plate_Area &a = c[static_cast<size_t>(k)];
        // The record is zeroed first so that its padding and untouched fields match byte for byte.
        std::memset(&a, 0, sizeof(a));
        a.left = static_cast<int32_t>(random() % static_cast<uint32_t>(keyRange));
        a.score = static_cast<int32_t>(random() % static_cast<uint32_t>(keyRange)) - keyRange / 2;
        a.top = k; // tells the records with equal keys apart
        a.componentCount = static_cast<int32_t>(random());
    }
    return c;
}

// All bytes of every record are compared. Empty vectors are equal without calling memcmp on their
// data.
bool SameBytes(const std::vector<Plate_Area> &a, const std::vector<Plate_Area> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// Buffer `a` holds 1024 bytes and `b` holds bBytes, both handed to `ArenaInit`.
struct Small_Arena {
    explicit Small_Arena(size_t bBytes) : a(1024), b(bBytes) {
        ArenaInit(&arena, a.data(), static_cast<int32_t>(a.size()), b.data(),
                  static_cast<int32_t>(b.size()));
    }
    std::vector<uint8_t> a;
    std::vector<uint8_t> b;
    Work_Arena arena{};
};

TEST(CandidateOrder, SameOrderAsSortingTheRecords) {
    std::mt19937 random(41);
    const int32_t sizes[] = {0, 1, 2, 3, 15, 16, 17, 33, 200, 5000, 30000};
    const int32_t keyRanges[] = {1, 3, 40, 1 << 20};
    for (int32_t n : sizes) {
        for (int32_t keyRange : keyRanges) {
            for (bool byScore : {false, true}) {
                const std::vector<Plate_Area> original = RandomCandidates(n, keyRange, random);
                std::vector<Plate_Area> expected = original;
                // The expected order is whatever std::sort gives with the same comparator, so
                // records with equal keys must land in exactly that order as well.
                std::sort(expected.begin(), expected.end(),
                          byScore ? CompareCandidateScore : CompareCandidateLeft);
                Small_Arena room(1 << 20);
                std::vector<Plate_Area> sorted = original;
                SortCandidates(sorted.data(), n, byScore, &room.arena);
                EXPECT_TRUE(SameBytes(sorted, expected))
                    << n << " candidates, keys below " << keyRange << (byScore ? ", by score" : "");
                // After the sort, arena B has all of its bytes free again.
                EXPECT_EQ(ArenaFreeB(&room.arena), static_cast<int32_t>(room.b.size()));
            }
        }
    }
}

TEST(CandidateOrder, WithoutRoomSortsTheRecordsThemselves) {
    std::mt19937 random(42);
    const std::vector<Plate_Area> original = RandomCandidates(500, 7, random);
    std::vector<Plate_Area> expected = original;
    std::sort(expected.begin(), expected.end(), CompareCandidateLeft);
    // Only 64 bytes go to B here.
    Small_Arena noRoom(64);
    std::vector<Plate_Area> sorted = original;
    SortCandidates(sorted.data(), 500, false, &noRoom.arena);
    EXPECT_TRUE(SameBytes(sorted, expected));
}

} // namespace
} // namespace lpr
