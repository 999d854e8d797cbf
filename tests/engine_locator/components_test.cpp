#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bit_components.h"
#include "engine/source_pixels.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

class Components : public ::testing::Test {
protected:
    // Installs a picture ('#' set) as the bit image of pass 0.
    void Draw(const std::vector<std::string> &rows) {
        m_w = static_cast<int32_t>(rows[0].size());
        m_h = static_cast<int32_t>(rows.size());
        m_bytes.assign(static_cast<size_t>(BitRowBytes(m_w)) * m_h, 0);
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x)
                if (rows[y][x] == '#')
                    m_bytes[static_cast<size_t>(y) * BitRowBytes(m_w) + x / 8] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
        std::vector<uint8_t> grey(static_cast<size_t>(m_w) * m_h, 0);
        m_engine.UseGrey(grey.data(), m_w, m_h);
        m_engine.pipeline().bitImageA = m_bytes.data();
        m_engine.pipeline().pass = 0;
    }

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
    EXPECT_EQ(Label(1, 100, 100, 2).size(), 2u);
}

TEST_F(Components, EmptyRectangleGivesNothing) {
    Draw({"....", ".##.", ".##.", "...."});
    std::vector<Edge_Component> out(10);
    int32_t n = 10;
    LabelBitComponents(1, 100, 1, 30, VX_RECT{2, 2, 2, 2}, out.data(), &n, &m_engine.settings());
    EXPECT_EQ(n, 0);
}

} // namespace
} // namespace lpr
