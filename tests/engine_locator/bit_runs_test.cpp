#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/bit_components.h"
#include "engine/bit_run_writer.h"
#include "engine/source_pixels.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr {
namespace {

// A bit image drawn from text rows: '#' set, anything else clear.
class Bit_Picture {
public:
    explicit Bit_Picture(const std::vector<std::string> &rows)
        : m_width(static_cast<int32_t>(rows[0].size())),
          m_height(static_cast<int32_t>(rows.size())),
          m_bytes(static_cast<size_t>(BitRowBytes(m_width)) * m_height, 0) {
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x)
                if (rows[y][x] == '#')
                    Set(x, y);
    }
    Bit_Picture(int32_t w, int32_t h)
        : m_width(w), m_height(h), m_bytes(static_cast<size_t>(BitRowBytes(w)) * h, 0) {}

    void Set(int32_t x, int32_t y) {
        m_bytes[static_cast<size_t>(y) * BitRowBytes(m_width) + x / 8] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
    }
    std::vector<uint8_t> &bytes() { return m_bytes; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    // Installs the picture as both bit images of the engine's pipeline.
    void Install(probe::Front_End &engine) {
        std::vector<uint8_t> grey(static_cast<size_t>(m_width) * m_height, 0);
        engine.UseGrey(grey.data(), m_width, m_height);
        Pipeline_State &p = engine.pipeline();
        p.bitImageA = m_bytes.data();
        p.bitImageB = m_bytes.data();
        p.pass = 0;
    }

private:
    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_bytes;
};

struct Row_Run {
    int32_t start, length, value;
    bool operator==(const Row_Run &o) const {
        return start == o.start && length == o.length && value == o.value;
    }
};

std::ostream &operator<<(std::ostream &os, const Row_Run &r) {
    return os << "{" << r.start << "," << r.length << "," << r.value << "}";
}

// Runs of each row of rect, end markers taken out.
std::vector<std::vector<Row_Run>> RowsOfRuns(probe::Front_End &engine, int32_t minLen,
                                             int32_t maxLen, VX_RECT rect, bool bitByBit = false) {
    std::vector<Bit_Run> runs(10000);
    int32_t count = static_cast<int32_t>(runs.size());
    if (bitByBit)
        ExtractBitRunsBitByBit(minLen, maxLen, rect, runs.data(), &count, &engine.settings());
    else
        ExtractBitRuns(minLen, maxLen, rect, runs.data(), &count, &engine.settings());
    std::vector<std::vector<Row_Run>> rows(1);
    for (int32_t i = 0; i < count; ++i) {
        if (runs[i].length == 0)
            rows.emplace_back();
        else
            rows.back().push_back(Row_Run{runs[i].start, runs[i].length, runs[i].value});
    }
    rows.pop_back(); // after the last end marker
    return rows;
}

TEST(BitRuns, RulesForShortLongAndLastRuns) {
    // minLen 2, maxLen 10: runs below 5 are kept; 5 .. 9 only through the neighbour test
    // on inner rows; 10 and more never; the row's last run below 10 without the test.
    probe::Front_End engine(70, 200);
    Bit_Picture picture({
        "................................",
        "..####.....#####.........#######",
        "...........#####..........######",
        "..##########....................",
        "......#####.....................",
    });
    picture.Install(engine);
    const auto rows = RowsOfRuns(engine, 2, 10, VX_RECT{0, 0, 32, 5});
    ASSERT_EQ(rows.size(), 5u);
    // Row 0: one clear run of 32.
    EXPECT_TRUE(rows[0].empty());
    // Row 1: clear 5 at 6 continues into row 0 (count 10): dropped; set 5 at 11 meets one
    // set neighbour (count 6): kept; clear 9 at 16: dropped; set 7 ends the row: kept.
    EXPECT_EQ(rows[1],
              (std::vector<Row_Run>{{0, 2, 0}, {2, 4, 0x80}, {11, 5, 0x80}, {25, 7, 0x80}}));
    // Row 2: clear 11 too long; set 5 at 11 continues left along row 3 (count 10): dropped;
    // clear 10 never; set 6 ends the row.
    EXPECT_EQ(rows[2], (std::vector<Row_Run>{{26, 6, 0x80}}));
    // Row 3: set 10 is never kept.
    EXPECT_EQ(rows[3], (std::vector<Row_Run>{{0, 2, 0}}));
    // Row 4, the rectangle's last row: runs of 5 or more cannot take the test.
    EXPECT_TRUE(rows[4].empty());
}

TEST(BitRuns, HalfMaxLenIsKeptOnlyThroughTheNeighbourTest) {
    probe::Front_End engine(70, 200);
    Bit_Picture lonely({
        "................",
        "...#####.#.....#",
        "................",
    });
    lonely.Install(engine);
    // Row 1 set run 5 with maxLen 10: neighbours are clear, so the count stays 5.
    auto rows = RowsOfRuns(engine, 5, 10, VX_RECT{0, 0, 16, 3});
    EXPECT_EQ(rows[1], (std::vector<Row_Run>{{3, 5, 0x80}}));
    // The same run on the first row of the rectangle is never tested: dropped.
    rows = RowsOfRuns(engine, 5, 10, VX_RECT{0, 1, 16, 3});
    EXPECT_TRUE(rows[0].empty());

    Bit_Picture crowded({
        "..#########.....",
        "...#####.#.....#",
        "................",
    });
    crowded.Install(engine);
    // The row above continues the run to the left and right: 5 + 5 reaches maxLen.
    rows = RowsOfRuns(engine, 5, 10, VX_RECT{0, 0, 16, 3});
    EXPECT_TRUE(rows[1].empty());
    // With maxLen 11 the count stops at 10 (one short of it): kept.
    rows = RowsOfRuns(engine, 5, 11, VX_RECT{0, 0, 16, 3});
    EXPECT_EQ(rows[1], (std::vector<Row_Run>{{3, 5, 0x80}, {10, 5, 0}}));
}

TEST(BitRuns, EveryRowEndsWithAMarkerAndFullTablesStopWriting) {
    probe::Front_End engine(70, 200);
    Bit_Picture picture(64, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 64; x += 2)
            picture.Set(x, y);
    picture.Install(engine);
    std::vector<Bit_Run> runs(400);
    int32_t count = 400;
    ExtractBitRuns(1, 10, VX_RECT{0, 0, 64, 6}, runs.data(), &count, &engine.settings());
    EXPECT_EQ(count, 6 * 65);
    // A small table: rows that no longer fit get their end marker only, and nothing is
    // written past the capacity.
    std::vector<Bit_Run> small(80, Bit_Run{-1, -1, 0xFF});
    count = 70;
    ExtractBitRuns(1, 10, VX_RECT{0, 0, 64, 6}, small.data(), &count, &engine.settings());
    EXPECT_LE(count, 70);
    int32_t markers = 0;
    for (int32_t i = 0; i < count; ++i)
        markers += small[i].length == 0 ? 1 : 0;
    EXPECT_EQ(markers, 6);
    for (size_t i = 70; i < small.size(); ++i)
        EXPECT_EQ(small[i].length, -1);
}

// The rules of the run array written out plainly, one column at a time, apart from the
// walks: records of a row only while they leave room for every row's end marker.
std::vector<Bit_Run> PlainRuns(Bit_Picture &picture, int32_t minLen, int32_t maxLen, VX_RECT rect,
                               int32_t capacity) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, picture.width());
    rect.bottom = std::min(rect.bottom, picture.height());
    const int32_t rowBytes = BitRowBytes(picture.width());
    const auto bit = [&](int32_t x, int32_t y) {
        return static_cast<uint8_t>(
            (picture.bytes()[static_cast<size_t>(y) * rowBytes + x / 8] << (x % 8)) & 0x80);
    };
    std::vector<Bit_Run> out;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const auto room = [&] {
            return static_cast<int32_t>(out.size()) + (rect.bottom - y) < capacity;
        };
        const auto record = [&](int32_t start, int32_t len, uint8_t value) {
            if (room())
                out.push_back(
                    Bit_Run{static_cast<int16_t>(start), static_cast<int16_t>(len), value});
        };
        // A long run counts the columns around it whose neighbours above or below share its
        // value, up to maxLen.
        const auto passesNeighbours = [&](int32_t start, int32_t len, uint8_t value) {
            const auto neighbour = [&](int32_t x) {
                return bit(x, y - 1) == value || bit(x, y + 1) == value;
            };
            int32_t n = len;
            for (int32_t c = start; c >= rect.left && n < maxLen && neighbour(c); --c)
                ++n;
            for (int32_t c = start + len; c < rect.right && n < maxLen && neighbour(c); ++c)
                ++n;
            return n < maxLen;
        };
        if (static_cast<int32_t>(out.size()) + rect.bottom <= capacity && rect.right > rect.left) {
            int32_t start = rect.left;
            for (int32_t x = rect.left + 1; x <= rect.right; ++x) {
                if (x < rect.right && bit(x, y) == bit(start, y))
                    continue;
                const int32_t len = x - start;
                const uint8_t value = bit(start, y);
                const bool inner = rect.top < y && y < rect.bottom - 1;
                if (x == rect.right) {
                    if (len >= minLen && len < maxLen)
                        record(start, len, value);
                } else if (len >= minLen &&
                           (2 * len < maxLen ||
                            (len < maxLen && inner && passesNeighbours(start, len, value)))) {
                    record(start, len, value);
                }
                start = x;
            }
        }
        if (static_cast<int32_t>(out.size()) < capacity)
            out.push_back(Bit_Run{static_cast<int16_t>(rect.right), 0, 0});
    }
    return out;
}

// Both walks write the records of the plain rules, for lengths limits of every kind (a
// minLen of 0 or above maxLen / 2, a maxLen of 0 or 1) and run arrays of every size.
TEST(BitRuns, WalksGiveTheRecordsOfThePlainRules) {
    probe::Front_End engine(70, 200);
    std::mt19937 random(77);
    int32_t longRunsKept = 0;
    for (int32_t trial = 0; trial < 400; ++trial) {
        const int32_t w = 1 + static_cast<int32_t>(random() % 200);
        const int32_t h = 1 + static_cast<int32_t>(random() % 10);
        Bit_Picture picture(w, h);
        const auto density = static_cast<uint32_t>(random() % 101);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                if (random() % 100 < density)
                    picture.Set(x, y);
            }
        }
        picture.Install(engine);
        const int32_t left = static_cast<int32_t>(random() % (w + 4)) - 2;
        const int32_t top = static_cast<int32_t>(random() % (h + 2)) - 1;
        const VX_RECT rect{left, top, left + static_cast<int32_t>(random() % (w + 3)),
                           top + static_cast<int32_t>(random() % (h + 2))};
        const int32_t minLen = static_cast<int32_t>(random() % 6);
        const int32_t maxLen = static_cast<int32_t>(random() % 45);
        const int32_t whole = (w + 1) * h + 1;
        // Room for everything, for part of it, or about one row: the first row of a
        // rectangle at the top may fill it exactly.
        const uint32_t room = random() % 3;
        const int32_t capacity = room == 0   ? whole
                                 : room == 1 ? static_cast<int32_t>(random() % whole)
                                             : static_cast<int32_t>(random() % (w + h + 3));
        const std::vector<Bit_Run> plain = PlainRuns(picture, minLen, maxLen, rect, capacity);
        for (const bool bitByBit : {false, true}) {
            std::vector<Bit_Run> runs(static_cast<size_t>(capacity) + 1, Bit_Run{-1, -1, 1});
            int32_t count = capacity;
            if (bitByBit)
                ExtractBitRunsBitByBit(minLen, maxLen, rect, runs.data(), &count,
                                       &engine.settings());
            else
                ExtractBitRuns(minLen, maxLen, rect, runs.data(), &count, &engine.settings());
            ASSERT_EQ(static_cast<size_t>(count), plain.size())
                << "trial " << trial << (bitByBit ? " bit by bit" : " words");
            for (int32_t i = 0; i < count; ++i) {
                ASSERT_TRUE(runs[i].start == plain[i].start && runs[i].length == plain[i].length &&
                            runs[i].value == plain[i].value)
                    << "trial " << trial << " record " << i << (bitByBit ? " bit by bit" : "");
            }
            ASSERT_EQ(runs[static_cast<size_t>(capacity)].length, -1) << "trial " << trial;
        }
        for (const Bit_Run &r : plain)
            longRunsKept += r.length != 0 && 2 * r.length >= maxLen ? 1 : 0;
    }
    EXPECT_GT(longRunsKept, 20);
}

// The place of the lowest set bit: the compiler's count of trailing zeros and the table
// agree on every place, with any bits above it.
TEST(BitRuns, LowestBitPlaceByTableAndByInstructionAgree) {
    std::mt19937_64 random(9);
    for (int32_t place = 0; place < 64; ++place) {
        for (int32_t trial = 0; trial < 20; ++trial) {
            const uint64_t above = trial == 0 ? 0 : random() << place;
            const uint64_t word = (uint64_t{1} << place) | above;
            ASSERT_EQ(bit_runs::LowestBitPlaceByTable(word), place);
            ASSERT_EQ(bit_runs::LowestBitPlace(word), place);
        }
    }
}

// Eight bytes read as one word keep the first byte lowest, on any machine.
TEST(BitRuns, WordOfBytesHasTheFirstByteLowest) {
    const uint8_t bytes[9] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xff};
    EXPECT_EQ(bit_runs::WordOfBytes(bytes), 0xefcdab8967452301u);
    EXPECT_EQ(bit_runs::WordOfBytes(bytes + 1), 0xffefcdab89674523u);
}

TEST(BitRuns, WordWalkGivesTheRunsOfTheBitByBitWalk) {
    probe::Front_End engine(70, 200);
    std::mt19937 random(2024);
    for (int32_t trial = 0; trial < 600; ++trial) {
        // Rows of one word or part of one up to several, the last partly filled.
        const int32_t w = 1 + static_cast<int32_t>(random() % 300);
        const int32_t h = 1 + static_cast<int32_t>(random() % 12);
        Bit_Picture picture(w, h);
        // Patches of uniform bytes and noisy stretches, so that both kinds of byte occur.
        for (int32_t y = 0; y < h; ++y) {
            int32_t x = 0;
            while (x < w) {
                const int32_t stretch = 1 + static_cast<int32_t>(random() % 30);
                const int32_t kind = static_cast<int32_t>(random() % 3);
                for (int32_t k = 0; k < stretch && x < w; ++k, ++x) {
                    if (kind == 1 || (kind == 2 && random() % 2 == 0))
                        picture.Set(x, y);
                }
            }
        }
        picture.Install(engine);
        const int32_t left = static_cast<int32_t>(random() % w);
        const int32_t right = left + 1 + static_cast<int32_t>(random() % (w - left));
        const int32_t top = static_cast<int32_t>(random() % h);
        const int32_t bottom = top + 1 + static_cast<int32_t>(random() % (h - top));
        const int32_t minLen = 1 + static_cast<int32_t>(random() % 4);
        const int32_t maxLen = minLen + 1 + static_cast<int32_t>(random() % 40);
        const VX_RECT rect{left, top, right, bottom};
        EXPECT_EQ(RowsOfRuns(engine, minLen, maxLen, rect),
                  RowsOfRuns(engine, minLen, maxLen, rect, true))
            << "trial " << trial;
        // Run arrays too small for every run or even every end marker.
        const auto capacity = static_cast<int32_t>(random() % (2 * (w + 1) * h));
        std::vector<Bit_Run> words(static_cast<size_t>(capacity) + 1, Bit_Run{-1, -1, 1});
        std::vector<Bit_Run> bits = words;
        int32_t wordCount = capacity;
        int32_t bitCount = capacity;
        ExtractBitRuns(minLen, maxLen, rect, words.data(), &wordCount, &engine.settings());
        ExtractBitRunsBitByBit(minLen, maxLen, rect, bits.data(), &bitCount, &engine.settings());
        ASSERT_EQ(wordCount, bitCount) << "trial " << trial;
        for (int32_t i = 0; i <= capacity; ++i) {
            ASSERT_TRUE(words[i].start == bits[i].start && words[i].length == bits[i].length &&
                        words[i].value == bits[i].value)
                << "trial " << trial << " record " << i;
        }
    }
}

// Runs about the length where the short ones end, which the word walk takes without
// measuring them where a whole word holds only short ones: for every reach a change may
// have (up to the whole word and beyond), minLen up to where it counts, rows of several
// words with the runs crossing their edges, long runs anywhere and now and then none.
TEST(BitRuns, WordWalkGivesTheRunsOfTheBitByBitWalkAboutTheShortEnd) {
    probe::Front_End engine(70, 200);
    std::mt19937 random(77);
    struct Lengths {
        int32_t minLen;
        int32_t maxLen;
    };
    const Lengths cases[] = {{1, 1},   {1, 2},   {1, 3},   {1, 4},   {1, 5},   {1, 6},   {0, 7},
                             {1, 33},  {1, 34},  {1, 62},  {1, 63},  {1, 64},  {1, 65},  {1, 66},
                             {1, 126}, {1, 127}, {1, 128}, {1, 129}, {0, 130}, {1, 300}, {2, 7},
                             {2, 66},  {3, 200}, {1, 0},   {1, -4}};
    for (const Lengths lengths : cases) {
        const int32_t shortEnd = lengths.maxLen > 0 ? (lengths.maxLen + 1) / 2 : 1;
        for (int32_t trial = 0; trial < 12; ++trial) {
            const int32_t w = 64 + static_cast<int32_t>(random() % 400);
            const int32_t h = 3 + static_cast<int32_t>(random() % 4);
            Bit_Picture picture(w, h);
            const bool longRuns = trial % 3 != 0;
            for (int32_t y = 0; y < h; ++y) {
                bool set = random() % 2 == 0;
                for (int32_t x = 0; x < w; set = !set) {
                    // Lengths just below and at the short end, short ones, and long ones.
                    const auto pick = static_cast<int32_t>(random() % 8);
                    int32_t length = pick < 3   ? shortEnd - 1 - pick
                                     : pick < 5 ? 1 + static_cast<int32_t>(random() % 3)
                                     : pick < 7 ? shortEnd - 2 + static_cast<int32_t>(random() % 4)
                                                : 1 + static_cast<int32_t>(random() % 130);
                    if (!longRuns)
                        length = std::min(length, shortEnd - 1);
                    length = std::max(length, 1);
                    for (int32_t k = 0; k < length && x < w; ++k, ++x) {
                        if (set)
                            picture.Set(x, y);
                    }
                }
            }
            picture.Install(engine);
            const int32_t left = static_cast<int32_t>(random() % 70);
            const VX_RECT rects[] = {VX_RECT{0, 0, w, h}, VX_RECT{left, 0, w - left / 2, h}};
            for (const VX_RECT &rect : rects) {
                ASSERT_EQ(RowsOfRuns(engine, lengths.minLen, lengths.maxLen, rect),
                          RowsOfRuns(engine, lengths.minLen, lengths.maxLen, rect, true))
                    << "minLen " << lengths.minLen << " maxLen " << lengths.maxLen << " trial "
                    << trial << " left " << rect.left;
            }
        }
    }
}

} // namespace
} // namespace lpr
