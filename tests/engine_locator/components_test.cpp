/*
 * Tests that turn drawn bit pictures into connected components and filter and compact them. The
 * fixture turns an ASCII picture into a one-bit-per-pixel image and installs it as the bit image
 * of pass 0. `Label` then runs `LabelBitComponents` over the whole picture, and `OfPolarity`
 * splits the result into set (0x80) and clear (0) components. The tests check that an arm and a
 * base join into one box, that holes come out as clear components, the border, height and capacity
 * limits, and that arena B is left as it was. The last test checks `Component_Table::Keep` and
 * `Kept` against a plain model of the removals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/bit_components.h"
#include "engine/component_table.h"
#include "engine/source_pixels.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

class Components : public ::testing::Test {
protected:
    // Installs a picture ('#' set) as the bit image of pass 0.
    void Draw(const std::vector<std::string> &rows) {
        // The width comes from the first row, so every row is expected to be as long as it.
        m_w = static_cast<int32_t>(rows[0].size());
        m_h = static_cast<int32_t>(rows.size());
        // Each row takes BitRowBytes(m_w) bytes, and bits fill each byte from the top down: column
        // 10 is mask 0x20 of byte 1.
        m_bytes.assign(static_cast<size_t>(BitRowBytes(m_w)) * m_h, 0);
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x)
                if (rows[y][x] == '#')
                    m_bytes[static_cast<size_t>(y) * BitRowBytes(m_w) + x / 8] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
        // An all-zero grey image of the same size is installed before pass 0 is pointed at the
        // drawn bits.
        std::vector<uint8_t> grey(static_cast<size_t>(m_w) * m_h, 0);
        m_engine.UseGrey(grey.data(), m_w, m_h);
        m_engine.pipeline().bitImageA = m_bytes.data();
        m_engine.pipeline().pass = 0;
    }

    // `n` goes in as the capacity of `out` and comes back as the number written, which trims
    // `out`. Labelling must give back every byte of arena B that it takes.
    std::vector<Edge_Component> Label(int32_t minHeight, int32_t maxHeight, int32_t maxLen,
                                      int32_t capacity = 100) {
        std::vector<Edge_Component> out(static_cast<size_t>(capacity));
        int32_t n = capacity;
        const int32_t before = ArenaFreeB(&m_engine.settings().arena);
        LabelBitComponents(minHeight, maxHeight, 1, maxLen, VX_RECT{0, 0, m_w, m_h}, out.data(), &n,
                           &m_engine.settings());
        EXPECT_EQ(ArenaFreeB(&m_engine.settings().arena), before);
        out.resize(static_cast<size_t>(n));
        return out;
    }

    static std::vector<Edge_Component> OfPolarity(const std::vector<Edge_Component> &all,
                                                  uint8_t polarity) {
        std::vector<Edge_Component> out;
        for (const Edge_Component &c : all)
            if (c.polarity == polarity)
                out.push_back(c);
        return out;
    }

    probe::Front_End m_engine{70, 200};
    std::vector<uint8_t> m_bytes;
    int32_t m_w = 0;
    int32_t m_h = 0;
};

// The two arms start as separate runs on rows 2 to 4 and meet in the base on row 5. The one
// surviving box is 3 to 12 by 2 to 6, with right and bottom one past the last pixel.
TEST_F(Components, UShapeBecomesOneComponent) {
    Draw({
        "....................",
        "....................",
        "...##.....##........",
        "...##.....##........",
        "...##.....##........",
        "...#########........",
        "....................",
    });
    const auto set = OfPolarity(Label(1, 100, 30), 0x80);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].left, 3);
    EXPECT_EQ(set[0].top, 2);
    EXPECT_EQ(set[0].right, 12);
    EXPECT_EQ(set[0].bottom, 6);
    EXPECT_EQ(set[0].merged, 0);
    EXPECT_EQ(set[0].reserved, 0);
}

TEST_F(Components, ClearRunsMakeComponentsOfTheirOwn) {
    // Inside a set frame the clear hole is a component of polarity 0; the frame's set
    // runs never join it.
    Draw({
        "............",
        ".########...",
        ".##....##...",
        ".##....##...",
        ".########...",
        "............",
    });
    // The hole covers columns 3 to 6 of rows 2 and 3, so its exclusive box is 3, 2, 7, 4. The
    // frame's box is 1, 1, 9, 5.
    const auto all = Label(1, 100, 20);
    const auto clear = OfPolarity(all, 0);
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(clear[0].left, 3);
    EXPECT_EQ(clear[0].top, 2);
    EXPECT_EQ(clear[0].right, 7);
    EXPECT_EQ(clear[0].bottom, 4);
    const auto set = OfPolarity(all, 0x80);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].left, 1);
    EXPECT_EQ(set[0].top, 1);
    EXPECT_EQ(set[0].right, 9);
    EXPECT_EQ(set[0].bottom, 5);
}

// The bar at column 0 touches the left border. The bar at columns 26 and 27 ends on the last row
// (bottom 7 = H). The bars at 6 and 12 span rows 1 to 4 (height 4), and the bar at 19 spans rows 1
// to 3 (height 3). So the minimum height 4 keeps two bars, 5 keeps none, and the maximum 3 keeps
// only the one at 19.
TEST_F(Components, BorderAndHeightFiltersAndCapacity) {
    Draw({
        "..............................",
        "##....##....##.....##.........",
        "##....##....##.....##.........",
        "##....##....##.....##.....##..",
        "##....##....##............##..",
        "..........................##..",
        "..........................##..",
    });
    // Left 0 and bottom = H are dropped; of the rest, heights 4 (x 6 and 12) and 3 (x 19).
    auto set = OfPolarity(Label(1, 100, 100), 0x80);
    ASSERT_EQ(set.size(), 3u);
    set = OfPolarity(Label(4, 100, 100), 0x80);
    ASSERT_EQ(set.size(), 2u);
    for (const Edge_Component &c : set)
        EXPECT_EQ(c.bottom - c.top, 4);
    EXPECT_TRUE(OfPolarity(Label(5, 100, 100), 0x80).empty());
    EXPECT_EQ(OfPolarity(Label(1, 3, 100), 0x80).size(), 1u);
    // Capacity 2 caps the whole output, whatever the polarity.
    EXPECT_EQ(Label(1, 100, 100, 2).size(), 2u);
}

TEST_F(Components, EmptyRectangleGivesNothing) {
    Draw({"....", ".##.", ".##.", "...."});
    std::vector<Edge_Component> out(10);
    int32_t n = 10;
    // A rectangle with left equal to right and top equal to bottom has no pixels, so `n` comes
    // back 0.
    LabelBitComponents(1, 100, 1, 30, VX_RECT{2, 2, 2, 2}, out.data(), &n, &m_engine.settings());
    EXPECT_EQ(n, 0);
}

// The table's compaction against the removals as first written: the merged entries
// dropped, then those outside the heights or touching the border, each by moving the last
// entry into the gap; then the first `limit` read out. Tables of every mix: none merged or
// nearly all, none kept or all, lists cut anywhere.
TEST(ComponentTable, KeepLeavesTheOrderOfMovingTheLastIntoEachGap) {
    using bit_runs::Component_Table;
    // `plain` mirrors each table entry's box and merged flag, and `order` holds the model's
    // surviving indices in their current places.
    std::mt19937 random(11);
    constexpr int32_t kW = 50;
    constexpr int32_t kH = 40;
    const uint32_t mergedPercents[] = {0, 20, 60, 97, 100};
    const uint32_t insidePercents[] = {0, 50, 90, 100};
    int32_t compared = 0;
    for (int32_t round = 0; round < 600; ++round) {
        // The first 60 rounds use at most 5 entries, including none at all.
        const auto m = static_cast<int32_t>(random() % (round < 60 ? 6 : 300));
        const uint32_t mergedPercent = mergedPercents[random() % 5];
        const uint32_t insidePercent = insidePercents[random() % 4];
        // The buffer is sized in int32_t words for m entries plus one word, so even m = 0 has
        // storage.
        std::vector<int32_t> memory(static_cast<size_t>(m) * Component_Table::kEntryBytes / 4 + 1);
        Component_Table table(reinterpret_cast<uint8_t *>(memory.data()), m);
        std::vector<Edge_Component> plain;
        for (int32_t c = 0; c < m; ++c) {
            const bool inside = random() % 100 < insidePercent;
            const int32_t left = inside ? 1 + static_cast<int32_t>(random() % (kW - 10))
                                        : static_cast<int32_t>(random() % 2) * (kW - 3);
            // Each box runs from top (1 to 28) to bottom (1 to 10 rows lower), so its height is 1
            // to 10 and it stays inside vertically.
            const int32_t top = 1 + static_cast<int32_t>(random() % (kH - 12));
            const int32_t bottom = top + 1 + static_cast<int32_t>(random() % 10);
            const auto polarity = static_cast<uint8_t>(c % 2 * 0x80);
            // `Open` starts entry c on its top row and `Join` extends it to row bottom - 1, giving
            // the same box as the `plain` record with parent c.
            table.Open(left, left + 2, bit_runs::RowsOf(top), polarity);
            table.Join(c, left, left + 2, bit_runs::RowsOf(bottom - 1));
            plain.push_back(Edge_Component{left, top, left + 2, bottom, c, 0, 0, polarity});
        }
        // Entries that stand alone merged into others, their boxes joined, as labelling
        // leaves them.
        for (int32_t c = 0; c < m; ++c) {
            const auto into = static_cast<int32_t>(random() % std::max(m, 1));
            // A merge happens only into an entry that is neither c nor already merged. The
            // target's box grows to cover both, and c is flagged merged.
            if (random() % 100 >= mergedPercent || into == c || plain[into].merged != 0)
                continue;
            table.Merge(c, into);
            Edge_Component &b = plain[into];
            b.left = std::min(b.left, plain[c].left);
            b.top = std::min(b.top, plain[c].top);
            b.right = std::max(b.right, plain[c].right);
            b.bottom = std::max(b.bottom, plain[c].bottom);
            plain[c].merged = 1;
        }
        const auto minHeight = static_cast<int32_t>(random() % 5);
        // One round in eight sets maxHeight below minHeight, an empty range that drops every
        // entry.
        const int32_t maxHeight =
            random() % 8 == 0 ? minHeight - 1 : minHeight + static_cast<int32_t>(random() % 8);
        std::vector<int32_t> order;
        for (int32_t c = 0; c < m; ++c)
            order.push_back(c);
        // A dropped place is filled with the last index and tested again, because the moved entry
        // has not been checked yet. For example, dropping 1 from {0,1,2,3} gives {0,3,2}, and 3 is
        // then tested at place 1.
        const auto removeWhere = [&](auto drop) {
            size_t i = 0;
            while (i < order.size()) {
                if (drop(plain[order[i]])) {
                    order[i] = order.back();
                    order.pop_back();
                } else {
                    ++i;
                }
            }
        };
        // The merged entries go first and the height and border removals second. Running the
        // passes in the other order would leave a different order.
        removeWhere([](const Edge_Component &e) { return e.merged != 0; });
        removeWhere([&](const Edge_Component &e) {
            const int32_t height = e.bottom - e.top;
            const bool inside = e.left > 0 && e.top > 0 && e.right < kW && e.bottom < kH;
            return height < minHeight || height > maxHeight || !inside;
        });
        // The limit ranges from 0 to two more than the number kept, so it can be larger than that
        // number.
        const auto limit = static_cast<int32_t>(random() % (order.size() + 3));
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " entries " << m << " merged " << mergedPercent
                     << "% inside " << insidePercent << "% heights " << minHeight << ".."
                     << maxHeight << " limit " << limit);
        // `Keep` returns the number kept even when the limit is smaller. Only the first min(limit,
        // kept) places are read back.
        ASSERT_EQ(table.Keep(minHeight, maxHeight, kW, kH, limit),
                  static_cast<int32_t>(order.size()));
        for (int32_t k = 0; k < std::min(limit, static_cast<int32_t>(order.size())); ++k) {
            const Edge_Component e = table.Kept(k);
            const Edge_Component &p = plain[order[k]];
            ASSERT_EQ(e.parent, p.parent) << "place " << k;
            ASSERT_TRUE(e.left == p.left && e.top == p.top && e.right == p.right &&
                        e.bottom == p.bottom && e.polarity == p.polarity && e.merged == 0)
                << "place " << k;
            ++compared;
        }
    }
    // Requiring more than 5000 comparisons shows that the rounds were not mostly empty or cut
    // short.
    EXPECT_GT(compared, 5000);
}

} // namespace
} // namespace lpr
