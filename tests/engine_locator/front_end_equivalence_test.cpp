// The front end's stages in their fast forms held to the plain forms they replace, on
// random inputs: the labelling of the runs, the mean colours of many candidates at once,
// and the crowding count. The merges have their own file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/bit_components.h"
#include "engine/candidate_colours.h"
#include "engine/colour_analysis.h"
#include "engine/plate_colour.h"
#include "engine/plate_locator.h"
#include "engine/plate_locator_steps.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

// The labelling as first written: the runs of the bit-by-bit walk in all of stack B, two
// rows of a label per column, each label followed up its chain of merges column by column,
// and a table of what the runs and the label rows leave, which stops where it fills.
std::vector<Edge_Component> PlainLabelling(int32_t minHeight, int32_t maxHeight, int32_t minLen,
                                           int32_t maxLen, VX_RECT rect, Engine_Settings *settings,
                                           bool *filled = nullptr) {
    const Pipeline_State &p = *settings->pipeline;
    const int32_t w = p.greyWidth;
    const int32_t h = p.greyHeight;
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, w);
    rect.bottom = std::min(rect.bottom, h);
    if (rect.bottom <= rect.top || rect.right <= rect.left)
        return {};
    const int32_t freeBytes = ArenaFreeB(&settings->arena);
    // A row holds a run per column at most, and its end marker.
    const int32_t runCapacity = (freeBytes & ~7) / static_cast<int32_t>(sizeof(Bit_Run));
    std::vector<Bit_Run> runs(static_cast<size_t>(
        std::min(runCapacity, (rect.bottom - rect.top) * (rect.right - rect.left + 1))));
    int32_t runCount = runCapacity;
    ExtractBitRunsBitByBit(minLen, maxLen, rect, runs.data(), &runCount, settings);
    const int64_t runBytes = (static_cast<int64_t>(runCount) * sizeof(Bit_Run) + 7) / 8 * 8;
    const int64_t tableBytes = freeBytes - runBytes - 8 * static_cast<int64_t>(w);
    const size_t capacity =
        tableBytes > 0 ? static_cast<size_t>(tableBytes / sizeof(Edge_Component)) : 0;
    if (capacity == 0)
        return {};
    std::vector<int32_t> previous(static_cast<size_t>(w), -1);
    std::vector<int32_t> current(static_cast<size_t>(w), -1);
    std::vector<Edge_Component> table;
    int32_t r = 0;
    for (int32_t y = rect.top; y < rect.bottom && r < runCount && table.size() < capacity; ++y) {
        for (; r < runCount && runs[r].length != 0 && table.size() < capacity; ++r) {
            const Bit_Run run = runs[r];
            const int32_t end = run.start + run.length;
            int32_t own = -1;
            for (int32_t x = run.start; x < end; ++x) {
                int32_t label = previous[x];
                if (label < 0)
                    continue;
                while (table[label].merged != 0)
                    label = table[label].parent;
                previous[x] = label;
                Edge_Component &found = table[label];
                if (found.polarity != run.value || label == own)
                    continue;
                if (own < 0) {
                    found.left = std::min(found.left, static_cast<int32_t>(run.start));
                    found.right = std::max(found.right, end);
                    found.bottom = y + 1;
                    own = label;
                } else {
                    Edge_Component &into = table[own];
                    into.left = std::min(into.left, found.left);
                    into.top = std::min(into.top, found.top);
                    into.right = std::max(into.right, found.right);
                    found.parent = own;
                    found.merged = 1;
                }
            }
            if (own < 0) {
                own = static_cast<int32_t>(table.size());
                table.push_back(Edge_Component{run.start, y, end, y + 1, own, 0, 0, run.value});
            }
            std::fill(current.begin() + run.start, current.begin() + end, own);
        }
        ++r;
        std::swap(previous, current);
        std::fill(current.begin(), current.end(), -1);
    }
    if (filled != nullptr)
        *filled = table.size() == capacity;
    const auto removeWhere = [&](auto drop) {
        size_t i = 0;
        while (i < table.size()) {
            if (drop(table[i])) {
                table[i] = table.back();
                table.pop_back();
            } else {
                ++i;
            }
        }
    };
    removeWhere([](const Edge_Component &c) { return c.merged != 0; });
    removeWhere([&](const Edge_Component &c) {
        const int32_t height = c.bottom - c.top;
        const bool inside = c.left > 0 && c.top > 0 && c.right < w && c.bottom < h;
        return height < minHeight || height > maxHeight || !inside;
    });
    return table;
}

bool SameComponent(const Edge_Component &a, const Edge_Component &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.parent == b.parent && a.merged == b.merged && a.polarity == b.polarity;
}

// Bit images of several kinds: noise of a density in percent (kinds 0 - 2: 50, 15 and 80;
// kPercentNoise + p: p), and blocks (long runs, merges of U shapes and of big blobs).
constexpr int32_t kPercentNoise = 1000;
void FillBits(uint8_t *bits, int32_t width, int32_t height, int32_t kind, std::mt19937 &random) {
    const int32_t rowBytes = (width + 7) / 8;
    std::memset(bits, 0, static_cast<size_t>(rowBytes) * height);
    const auto set = [&](int32_t x, int32_t y) {
        bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    };
    if (kind < 3 || kind >= kPercentNoise) {
        const auto percent = static_cast<uint32_t>(kind == 0   ? 50
                                                   : kind == 1 ? 15
                                                   : kind == 2 ? 80
                                                               : kind - kPercentNoise);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (random() % 100 < percent)
                    set(x, y);
            }
        }
        return;
    }
    for (int32_t block = 0; block < 60; ++block) {
        const int32_t x0 = static_cast<int32_t>(random() % width);
        const int32_t y0 = static_cast<int32_t>(random() % height);
        const int32_t bw = 1 + static_cast<int32_t>(random() % 60);
        const int32_t bh = 1 + static_cast<int32_t>(random() % 30);
        const bool hollow = random() % 2 == 0;
        for (int32_t y = y0; y < std::min(y0 + bh, height); ++y) {
            for (int32_t x = x0; x < std::min(x0 + bw, width); ++x) {
                const bool edge = x == x0 || x == x0 + bw - 1 || y == y0 + bh - 1;
                if (!hollow || edge)
                    set(x, y);
            }
        }
    }
}

struct Image_Size {
    int32_t width;
    int32_t height;
};

// A flat grey picture of the size, whose bit images the tests then fill.
void UseFlatGrey(probe::Front_End &front, Image_Size size) {
    std::vector<uint8_t> grey(static_cast<size_t>(size.width) * size.height, 128);
    front.UseGrey(grey.data(), size.width, size.height);
}

// The first n components of the fast labelling are the plain labelling's first n.
::testing::AssertionResult SameComponents(const std::vector<Edge_Component> &plain,
                                          const std::vector<Edge_Component> &fast, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        if (!SameComponent(plain[k], fast[k]))
            return ::testing::AssertionFailure() << "component " << k << " differs";
    }
    return ::testing::AssertionSuccess();
}

struct Height_Range {
    int32_t min;
    int32_t max;
};

TEST(FrontEndEquivalence, LabellingGivesTheComponentsOfThePlainLabelling) {
    std::mt19937 random(5);
    int32_t compared = 0;
    for (const Image_Size size :
         {Image_Size{97, 61}, Image_Size{320, 200}, Image_Size{640, 120}, Image_Size{64, 400}}) {
        probe::Front_End front(70, 400);
        ASSERT_TRUE(front.ok());
        UseFlatGrey(front, size);
        for (int32_t kind = 0; kind < 4; ++kind) {
            for (uint8_t pass = 0; pass < 2; ++pass) {
                FillBits(pass == 0 ? front.pipeline().bitImageA : front.pipeline().bitImageB,
                         size.width, size.height, kind, random);
                front.pipeline().pass = pass;
                // Whole images and inner rectangles; long runs kept and dropped.
                const VX_RECT rects[2] = {probe::WholeImage(size.width, size.height),
                                          VX_RECT{3, 2, size.width - 5, size.height - 3}};
                for (const VX_RECT &rect : rects) {
                    for (const int32_t maxLen : {7, 33, 1000}) {
                        // Random heights, and the locator's in frame and in field mode
                        // (halved with row step 2), none at all, every one.
                        const Height_Range heights[] = {{static_cast<int32_t>(random() % 3),
                                                         5 + static_cast<int32_t>(random() % 60)},
                                                        {70 / 10, 400 / 3},
                                                        {70 / 10 / 2, 400 / 3 / 2},
                                                        {9, 4},
                                                        {std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max()}};
                        for (const Height_Range range : heights) {
                            for (const int32_t minLen : {1, 2}) {
                                const std::vector<Edge_Component> plain = PlainLabelling(
                                    range.min, range.max, minLen, maxLen, rect, &front.settings());
                                std::vector<Edge_Component> fast(plain.size() + 10);
                                int32_t n = static_cast<int32_t>(fast.size());
                                LabelBitComponents(range.min, range.max, minLen, maxLen, rect,
                                                   fast.data(), &n, &front.settings());
                                SCOPED_TRACE(::testing::Message()
                                             << size.width << "x" << size.height << " kind " << kind
                                             << " pass " << int(pass) << " maxLen " << maxLen
                                             << " minLen " << minLen << " heights " << range.min
                                             << ".." << range.max);
                                ASSERT_EQ(static_cast<size_t>(n), plain.size());
                                ASSERT_TRUE(SameComponents(plain, fast, n));
                                compared += n;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

// Where stack B leaves little room, the run array and then the component table fill up:
// the labelling stops where the plain one does, on images of every density, in
// rectangles of every shape (reaching out of the image, one row, one column, empty).
TEST(FrontEndEquivalence, LabellingStopsWhereThePlainLabellingStops) {
    std::mt19937 random(21);
    int32_t filled = 0;
    int32_t whole = 0;
    for (const Image_Size size : {Image_Size{97, 61}, Image_Size{200, 37}, Image_Size{33, 150}}) {
        probe::Front_End front(70, 400);
        ASSERT_TRUE(front.ok());
        UseFlatGrey(front, size);
        Work_Arena &arena = front.settings().arena;
        for (const int32_t kind : {kPercentNoise + 3, kPercentNoise + 30, 0, kPercentNoise + 70,
                                   kPercentNoise + 97, 3}) {
            FillBits(front.pipeline().bitImageA, size.width, size.height, kind, random);
            front.pipeline().pass = 0;
            const int32_t x0 = static_cast<int32_t>(random() % size.width) - 5;
            const int32_t y0 = static_cast<int32_t>(random() % size.height) - 5;
            const VX_RECT rects[] = {
                probe::WholeImage(size.width, size.height),
                VX_RECT{x0, y0, x0 + 10 + static_cast<int32_t>(random() % size.width),
                        y0 + 10 + static_cast<int32_t>(random() % size.height)},
                VX_RECT{0, y0 + 5, size.width, y0 + 6}, VX_RECT{x0 + 5, 0, x0 + 6, size.height},
                VX_RECT{x0, y0, x0, y0 + 9}};
            for (const VX_RECT &rect : rects) {
                const int32_t maxLen = 2 + static_cast<int32_t>(random() % 40);
                // The records of the whole rectangle, then room for all of them and fewer,
                // with component tables from none up to one per run.
                std::vector<Bit_Run> all(static_cast<size_t>(size.width + 1) * size.height);
                auto runs = static_cast<int32_t>(all.size());
                ExtractBitRuns(1, maxLen, rect, all.data(), &runs, &front.settings());
                const int32_t runBytes = (runs * static_cast<int32_t>(sizeof(Bit_Run)) + 7) & ~7;
                const int32_t labelBytes = 8 * size.width;
                std::vector<int32_t> rooms = {
                    0, 8, runBytes / 3, runBytes - 8, runBytes, runBytes + labelBytes};
                for (const int32_t components : {1, 2, 7, runs / 8, runs / 3, runs / 2, runs})
                    rooms.push_back(runBytes + labelBytes +
                                    components * static_cast<int32_t>(sizeof(Edge_Component)));
                for (int32_t room : rooms) {
                    room &= ~7; // the arena hands out multiples of 8 bytes
                    void *taken = ArenaAllocB(ArenaFreeB(&arena) - room, &arena);
                    ASSERT_NE(taken, nullptr);
                    ASSERT_EQ(ArenaFreeB(&arena), room);
                    const int32_t minHeight = static_cast<int32_t>(random() % 3);
                    const int32_t maxHeight = 1 + static_cast<int32_t>(random() % 40);
                    bool stopped = false;
                    const std::vector<Edge_Component> plain = PlainLabelling(
                        minHeight, maxHeight, 1, maxLen, rect, &front.settings(), &stopped);
                    // The caller's capacity cuts the list short now and then.
                    const int32_t capacity = random() % 4 == 0
                                                 ? static_cast<int32_t>(plain.size()) / 2
                                                 : static_cast<int32_t>(plain.size()) + 3;
                    std::vector<Edge_Component> fast(static_cast<size_t>(capacity) + 1);
                    int32_t n = capacity;
                    LabelBitComponents(minHeight, maxHeight, 1, maxLen, rect, fast.data(), &n,
                                       &front.settings());
                    SCOPED_TRACE(::testing::Message()
                                 << size.width << "x" << size.height << " kind " << kind << " rect "
                                 << rect.left << "," << rect.top << "," << rect.right << ","
                                 << rect.bottom << " room " << room);
                    ASSERT_EQ(ArenaFreeB(&arena), room);
                    ASSERT_EQ(n, std::min(capacity, static_cast<int32_t>(plain.size())));
                    ASSERT_TRUE(SameComponents(plain, fast, n));
                    filled += stopped ? 1 : 0;
                    whole += !stopped && !plain.empty() ? 1 : 0;
                    ArenaReleaseB(taken, &arena);
                }
            }
        }
    }
    EXPECT_GT(filled, 50);
    EXPECT_GT(whole, 50);
}

// Fills the first free bytes of the arena's stack B with a pattern, so that a measurement
// that reads work memory it never wrote shows it.
void DirtyArenaB(Work_Arena *arena) {
    const int32_t bytes = std::min(ArenaFreeB(arena), int32_t{1} << 22);
    void *block = ArenaAllocB(bytes, arena);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, static_cast<size_t>(bytes));
    ArenaReleaseB(block, arena);
}

// The selected candidates measured all at once take the colour each takes measured on its
// own, of its own pixels and of the others; the rest keep theirs.
void ExpectManyColoursEachOwn(const std::vector<Plate_Area> &c,
                              const std::vector<uint8_t> &selected, probe::Front_End &front) {
    for (const int32_t same : {0, 1}) {
        std::vector<Plate_Area> fast = c;
        for (Plate_Area &a : fast)
            std::fill(a.colour2, a.colour2 + 3, uint8_t{77});
        DirtyArenaB(&front.settings().arena);
        CandidateMeanColoursMany(fast.data(), static_cast<int32_t>(fast.size()), selected.data(),
                                 same, &Plate_Area::colour2, &front.settings());
        for (size_t k = 0; k < c.size(); ++k) {
            Plate_Area plain = c[k];
            CandidateMeanColours(&plain, same, &front.settings());
            const uint8_t *expected = selected[k] != 0 ? plain.colour1 : nullptr;
            const uint8_t untouched[3] = {77, 77, 77};
            SCOPED_TRACE(::testing::Message() << "same " << same << " candidate " << k);
            ASSERT_TRUE(std::equal(fast[k].colour2, fast[k].colour2 + 3,
                                   expected != nullptr ? expected : untouched));
        }
    }
    // Both colours of every candidate from the one pass.
    std::vector<Plate_Area> both = c;
    DirtyArenaB(&front.settings().arena);
    CandidateOwnAndOtherColours(both.data(), static_cast<int32_t>(both.size()), &front.settings());
    for (size_t k = 0; k < c.size(); ++k) {
        Plate_Area own = c[k];
        Plate_Area other = c[k];
        CandidateMeanColours(&own, 1, &front.settings());
        CandidateMeanColours(&other, 0, &front.settings());
        SCOPED_TRACE(::testing::Message() << "both colours of candidate " << k);
        ASSERT_TRUE(std::equal(both[k].colour1, both[k].colour1 + 3, own.colour1));
        ASSERT_TRUE(std::equal(both[k].colour2, both[k].colour2 + 3, other.colour1));
    }
}

// Every candidate measured on its own, and all of them at once, agree to the byte: for
// both polarities, own and other pixels, rectangles reaching out of the image or empty,
// in every pixel layout at full and half size (and a third, whose pixel step is no other's);
// over a width of whole bytes of bits, the last column of the last row too (the pixels end
// there, read by the sanitizers).
TEST(FrontEndEquivalence, ManyCandidateColoursAreEachCandidatesOwn) {
    std::mt19937 random(9);
    const int32_t height = 120;
    for (const int32_t width : {180, 176}) {
        for (const uint8_t layout : {kPixelLayoutRGB, kPixelLayoutBGR, kPixelLayoutYUV}) {
            for (const int32_t scale : {1, 2, 3}) {
                probe::Front_End front(70, 400, layout);
                ASSERT_TRUE(front.ok());
                // Packed pixels, or a planar image with room for its two chroma planes.
                std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
                for (uint8_t &byte : pixels)
                    byte = static_cast<uint8_t>(random());
                front.MakeGrey(pixels.data(), width, height, scale);
                front.BuildEdges(probe::WholeImage(front.greyWidth(), front.greyHeight()));
                const int32_t gw = front.greyWidth();
                const int32_t gh = front.greyHeight();
                for (uint8_t pass = 0; pass < 2; ++pass) {
                    front.pipeline().pass = pass;
                    // Candidates from anywhere, or all right of a column inside a byte of bits,
                    // so that the measured columns start and end inside one.
                    const int32_t leftmost = pass == 0 ? -10 : 13;
                    std::vector<Plate_Area> c;
                    for (int32_t k = 0; k < 300; ++k) {
                        const int32_t left =
                            leftmost + static_cast<int32_t>(random() % (gw + 10 - leftmost));
                        const int32_t top = static_cast<int32_t>(random() % (gh + 20)) - 10;
                        const int32_t w = static_cast<int32_t>(random() % 50) - 3;
                        const int32_t h = static_cast<int32_t>(random() % 30) - 3;
                        c.push_back(
                            CandidateFromBox(VX_RECT{left, top, left + w, top + h},
                                             random() % 2 == 0 ? kPolarityBright : kPolarityDark));
                    }
                    c.push_back(CandidateFromBox(VX_RECT{gw - 20, gh - 3, gw, gh}, kPolarityDark));
                    SCOPED_TRACE(::testing::Message()
                                 << "width " << width << " layout " << int(layout) << " scale "
                                 << scale << " pass " << int(pass));
                    // Most of them (measured in one sweep over their rows), or a few far apart
                    // (measured one by one).
                    for (const uint32_t oneIn : {3u, 40u}) {
                        std::vector<uint8_t> selected(c.size());
                        for (uint8_t &s : selected) {
                            const bool drawn = random() % oneIn == 0;
                            s = (oneIn == 3 ? !drawn : drawn) ? 1 : 0;
                        }
                        ExpectManyColoursEachOwn(c, selected, front);
                        if (HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

// Wide candidates over bright pictures: a row's sums over many columns of samples near 255
// stay exact, also over more columns than one packed sum holds, and narrow ones over more
// rows than one packed sum of their runs holds; over source rows stored bottom-up and at
// half size.
TEST(FrontEndEquivalence, ManyCandidateColoursOfWideBrightRuns) {
    std::mt19937 random(29);
    const int32_t width = 1400;
    const int32_t height = 64;
    for (const uint8_t layout : {kPixelLayoutRGB, kPixelLayoutBGR, kPixelLayoutYUV}) {
        for (const int32_t scale : {1, 2}) {
            for (const uint8_t bottomUp : {0, 1}) {
                probe::Front_End front(70, 400, layout);
                ASSERT_TRUE(front.ok());
                // Every sample 255 in the upper half; below, now and then one darker.
                std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
                for (size_t i = 0; i < pixels.size(); ++i) {
                    const bool upper = i < pixels.size() / 2;
                    pixels[i] = !upper && random() % 64 == 0 ? static_cast<uint8_t>(random()) : 255;
                }
                front.MakeGrey(pixels.data(), width, height, scale);
                front.BuildEdges(probe::WholeImage(front.greyWidth(), front.greyHeight()));
                front.settings().rowsBottomUp = bottomUp;
                const int32_t gw = front.greyWidth();
                const int32_t gh = front.greyHeight();
                for (uint8_t pass = 0; pass < 2; ++pass) {
                    front.pipeline().pass = pass;
                    // Widths about the columns one packed sum holds, and up to the whole row.
                    std::vector<Plate_Area> c;
                    for (const int32_t w : {256, 257, 258, 513, 514, 515, 700, gw, gw + 20}) {
                        for (int32_t k = 0; k < 6; ++k) {
                            const int32_t left = static_cast<int32_t>(random() % 40) - 10;
                            const int32_t top = static_cast<int32_t>(random() % gh) - 4;
                            const int32_t h = 1 + static_cast<int32_t>(random() % gh);
                            c.push_back(
                                CandidateFromBox(VX_RECT{left, top, left + w, top + h},
                                                 k % 2 == 0 ? kPolarityBright : kPolarityDark));
                        }
                    }
                    // Narrow ones over the bright rows, as many as one packed sum of their
                    // runs holds, one row more, and twice as many and one more.
                    for (const int32_t w : {16, 43, 86, 128, 129}) {
                        const int32_t rowsHeld = 257 / w;
                        for (const int32_t h : {rowsHeld, rowsHeld + 1, 2 * rowsHeld + 1}) {
                            const int32_t left = static_cast<int32_t>(random() % 40) - 10;
                            const int32_t top = static_cast<int32_t>(random() % 3);
                            for (const uint8_t polarity : {kPolarityBright, kPolarityDark})
                                c.push_back(CandidateFromBox(VX_RECT{left, top, left + w, top + h},
                                                             polarity));
                        }
                    }
                    // Rows one high on the first and last row of the image, alone measured one
                    // by one.
                    const size_t wide = c.size();
                    for (const int32_t w : {256, 257, 258, 513, 514, 515, gw}) {
                        for (const int32_t top : {0, gh - 1})
                            c.push_back(
                                CandidateFromBox(VX_RECT{gw - w, top, gw, top + 1},
                                                 top == 0 ? kPolarityBright : kPolarityDark));
                    }
                    SCOPED_TRACE(::testing::Message()
                                 << "layout " << int(layout) << " scale " << scale << " bottom up "
                                 << int(bottomUp) << " pass " << int(pass));
                    for (const bool rowsAlone : {false, true}) {
                        std::vector<uint8_t> selected(c.size(), 1);
                        if (rowsAlone)
                            std::fill(selected.begin(), selected.begin() + wide, uint8_t{0});
                        ExpectManyColoursEachOwn(c, selected, front);
                        if (HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

// The colour classes given to many candidates at once are each one's class from its two
// colours, also where many candidates share their colours (pictures of two colours) and
// where they all differ, with the green class kept or taken as blue.
TEST(FrontEndEquivalence, ManyCandidatesClassesAreEachCandidatesOwn) {
    std::mt19937 random(17);
    const int32_t width = 160;
    const int32_t height = 100;
    int32_t repeated = 0;
    for (const bool twoColours : {true, false}) {
        for (const uint8_t layout7 : {0, 1}) {
            probe::Front_End front(70, 400);
            ASSERT_TRUE(front.ok());
            front.settings().layout7Enable = layout7;
            const uint8_t palette[2][3] = {{20, 120, 40}, {230, 230, 220}};
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
            for (size_t px = 0; px < pixels.size(); px += 3) {
                const uint8_t *colour = palette[random() % 2];
                for (size_t k = 0; k < 3; ++k)
                    pixels[px + k] = twoColours ? colour[k] : static_cast<uint8_t>(random());
            }
            front.MakeGrey(pixels.data(), width, height, 1);
            front.BuildEdges(probe::WholeImage(width, height));
            front.pipeline().pass = 0;
            std::vector<Plate_Area> c;
            for (int32_t k = 0; k < 300; ++k) {
                const int32_t left = static_cast<int32_t>(random() % width);
                const int32_t top = static_cast<int32_t>(random() % height);
                Plate_Area a = CandidateFromBox(
                    VX_RECT{left, top, left + 1 + static_cast<int32_t>(random() % 40),
                            top + 1 + static_cast<int32_t>(random() % 20)},
                    random() % 2 == 0 ? kPolarityBright : kPolarityDark);
                // Colours from the palette or anywhere; some absorbed a background.
                const uint8_t *own = palette[random() % 2];
                const uint8_t *other = palette[random() % 2];
                for (int32_t ch = 0; ch < 3; ++ch) {
                    a.colour1[ch] = twoColours ? own[ch] : static_cast<uint8_t>(random());
                    a.colour2[ch] = twoColours ? other[ch] : static_cast<uint8_t>(random());
                }
                a.oppositeCount = random() % 4 == 0 ? 3 : 0;
                a.componentCount = 1 + static_cast<int32_t>(random() % 3);
                a.removed = random() % 8 == 0 ? 1 : 0;
                a.colourClass = 99;
                c.push_back(a);
            }
            const std::vector<Plate_Area> given = c;
            AssignCandidateColours(c.data(), static_cast<int32_t>(c.size()), &front.settings());
            for (size_t k = 0; k < c.size(); ++k) {
                const Plate_Area &a = c[k];
                // Only a candidate of several components that absorbed nothing has its
                // background measured; the others keep the colour 2 they came with.
                Plate_Area background = given[k];
                if (a.removed == 0 && a.oppositeCount == 0 && a.componentCount > 1)
                    CandidateMeanColours(&background, 0, &front.settings());
                else
                    std::copy(given[k].colour2, given[k].colour2 + 3, background.colour1);
                ASSERT_TRUE(std::equal(a.colour2, a.colour2 + 3, background.colour1))
                    << "candidate " << k;
                int32_t expected = 99;
                if (a.removed == 0) {
                    expected = ClassifyPlateColour(a.colour1[0], a.colour1[1], a.colour1[2],
                                                   a.colour2[0], a.colour2[1], a.colour2[2]);
                    if (layout7 == 0 && expected == kPlateColourGreen)
                        expected = kPlateColourBlue;
                }
                ASSERT_EQ(a.colourClass, expected) << "two colours " << twoColours << " layout 7 "
                                                   << int(layout7) << " candidate " << k;
                if (k > 0 && std::equal(a.colour1, a.colour1 + 3, c[k - 1].colour1) &&
                    std::equal(a.colour2, a.colour2 + 3, c[k - 1].colour2))
                    ++repeated;
            }
        }
    }
    EXPECT_GT(repeated, 50);
}

// The count by grid cells against the plain count over all records: small records of
// every class of sizes up to the large ones and just beyond, some large ones and some of no
// or negative height or width (now and then far below -20), packed into a few hundred rows
// and columns, now and then spread over more than the grid's cells at the finest size, or
// half a billion apart; with an arena too small for the counts of the cells, the plain
// count.
TEST(FrontEndEquivalence, CrowdingCountWithAnArenaIsThePlainCount) {
    std::mt19937 random(13);
    std::vector<uint8_t> a(1 << 12);
    std::vector<uint8_t> b(1 << 20);
    for (int32_t trial = 0; trial < 400; ++trial) {
        const int32_t n = 1 + static_cast<int32_t>(random() % 400);
        const int32_t active = static_cast<int32_t>(random() % (n + 1));
        const int32_t spread = trial % 4 == 3 ? 200000 : 200;
        const bool extreme = trial % 50 == 7;
        std::vector<Plate_Area> c;
        for (int32_t k = 0; k < n; ++k) {
            int32_t left = static_cast<int32_t>(random() % (trial % 5 == 4 ? 300000 : 300));
            int32_t top = static_cast<int32_t>(random() % spread);
            if (trial % 7 == 6) {
                left -= 150;
                top -= spread / 2;
            }
            if (extreme && k % 2 == 0) {
                left += random() % 2 == 0 ? 500000000 : -500000000;
                top += random() % 2 == 0 ? 500000000 : -500000000;
            }
            const int32_t h = random() % 8 == 0 ? static_cast<int32_t>(random() % 600)
                                                : static_cast<int32_t>(random() % 70) - 2;
            const int32_t w = random() % 8 == 0 ? static_cast<int32_t>(random() % 600)
                                                : static_cast<int32_t>(random() % 70) - 2;
            Plate_Area box =
                CandidateFromBox(VX_RECT{left, top, left + w, top + h}, kPolarityBright);
            box.score = static_cast<int32_t>(random() % 10);
            // Now and then a box more than 20 rows or columns upside down: close to none.
            if (trial % 3 == 1 && k % 7 == 3)
                (k % 2 == 0 ? box.bottom : box.right) -= 100;
            c.push_back(box);
        }
        std::vector<Plate_Area> plain = c;
        AddCrowdingPenalty(plain.data(), active, n);
        // A stack B with room for the four tables and the order only, now and then.
        const int32_t bBytes = trial % 9 == 8 ? 20 * n + 8 : static_cast<int32_t>(b.size());
        Work_Arena arena{};
        ArenaInit(&arena, a.data(), static_cast<int32_t>(a.size()), b.data(), bBytes);
        AddCrowdingPenalty(c.data(), active, n, &arena);
        ASSERT_EQ(ArenaFreeB(&arena), bBytes);
        for (int32_t k = 0; k < n; ++k)
            ASSERT_EQ(plain[k].score, c[k].score) << "trial " << trial << " candidate " << k;
    }
}

} // namespace
} // namespace lpr
