#include "engine/binarize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "test_arena.h"

namespace {

using kestrune::test::TestArena;

struct MethodCase {
    int32_t colourClass;
    int32_t attempt;
    bool invert;
    bool otsu;
};

TEST(BinarizeMethod, AttemptTableByColourClass) {
    const MethodCase cases[] = {
        // blue, black, green: local, Otsu, local, local; never inverted
        {lpr::kPlateColourBlue, 0, false, false},
        {lpr::kPlateColourBlue, 1, false, true},
        {lpr::kPlateColourBlue, 2, false, false},
        {lpr::kPlateColourBlue, 3, false, false},
        {lpr::kPlateColourBlack, 1, false, true},
        {lpr::kPlateColourGreen, 0, false, false},
        // yellow, white: inverted local, then inverted Otsu
        {lpr::kPlateColourYellow, 0, true, false},
        {lpr::kPlateColourYellow, 1, true, true},
        {lpr::kPlateColourYellow, 2, true, false},
        {lpr::kPlateColourWhite, 1, true, true},
        {lpr::kPlateColourWhite, 7, true, false},
        // undetermined: local; inverted local; Otsu; inverted Otsu
        {lpr::kPlateColourUndetermined, 0, false, false},
        {lpr::kPlateColourUndetermined, 1, true, false},
        {lpr::kPlateColourUndetermined, 2, false, true},
        {lpr::kPlateColourUndetermined, 3, true, true},
        {lpr::kPlateColourUndetermined, 4, false, false},
        {42, 3, true, true}, // an unknown class behaves as undetermined
    };
    for (const MethodCase &c : cases) {
        const lpr::Binarize_Method m = lpr::BinarizeMethodFor(c.colourClass, c.attempt);
        EXPECT_EQ(m.invert, c.invert) << "class " << c.colourClass << " attempt " << c.attempt;
        EXPECT_EQ(m.otsu, c.otsu) << "class " << c.colourClass << " attempt " << c.attempt;
    }
}

// Candidate recognition tries each method of a colour class once: the attempts it makes
// give distinct methods, and every method the class has is among them.
TEST(BinarizeAttempts, EachMethodOfTheColourClassOnce) {
    const int32_t classes[] = {lpr::kPlateColourUndetermined, lpr::kPlateColourBlue,
                               lpr::kPlateColourYellow,       lpr::kPlateColourWhite,
                               lpr::kPlateColourBlack,        lpr::kPlateColourGreen};
    const auto key = [](const lpr::Binarize_Method &m) { return (m.invert ? 2 : 0) + m.otsu; };
    for (const int32_t colourClass : classes) {
        std::set<int> everyMethod;
        for (int32_t attempt = 0; attempt < 16; ++attempt)
            everyMethod.insert(key(lpr::BinarizeMethodFor(colourClass, attempt)));
        std::set<int> tried;
        const int32_t attempts = lpr::BinarizeAttempts(colourClass);
        for (int32_t attempt = 0; attempt < attempts; ++attempt)
            tried.insert(key(lpr::BinarizeMethodFor(colourClass, attempt)));
        EXPECT_EQ(static_cast<size_t>(attempts), tried.size())
            << "class " << colourClass << ": an attempt repeats a method";
        EXPECT_EQ(tried, everyMethod) << "class " << colourClass << ": a method is never tried";
    }
}

// A crop of light strokes on a dark plate, with a gradient so the methods differ.
std::vector<uint8_t> PlateLikeCrop(int32_t w, int32_t h) {
    std::vector<uint8_t> crop(static_cast<std::size_t>(w * h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool stroke = (x % 12 == 3 || x % 12 == 4) && y > 4 && y < h - 4;
            crop[static_cast<std::size_t>(y * w + x)] =
                static_cast<uint8_t>(stroke ? 200 : 40 + x / 2 + (x * 7 + y * 3) % 5);
        }
    }
    return crop;
}

class BinarizePlateTest : public ::testing::Test {
protected:
    static constexpr int32_t kW = 60;
    static constexpr int32_t kH = 20;

    void SetUp() override {
        m_settings.arena = *m_arena.get();
        m_settings.pipeline = &m_state;
        m_state.cropGrey = m_grey.data();
        m_state.cropTwoLevel = m_twoLevel.data();
        m_state.cropWidth = kW;
        m_state.cropHeight = kH;
        m_state.currentCandidate = &m_candidate;
    }

    // Runs one attempt on a fresh crop and returns the two-level image; crop receives the
    // grey crop as BinarizePlate left it.
    std::vector<uint8_t> Attempt(int32_t colourClass, int32_t attempt, std::vector<uint8_t> *crop) {
        m_candidate.colourClass = colourClass;
        m_grey = PlateLikeCrop(kW, kH);
        m_state.cropGrey = m_grey.data();
        EXPECT_EQ(lpr::BinarizePlate(attempt, &m_settings), 0);
        *crop = m_grey;
        return m_twoLevel;
    }

    static std::vector<uint8_t> Expected(bool invert, bool otsu) {
        std::vector<uint8_t> grey = PlateLikeCrop(kW, kH);
        if (invert) {
            lpr::InvertGrey(grey.data(), kW, kH);
        }
        std::vector<uint8_t> out(static_cast<std::size_t>(kW * kH));
        if (otsu) {
            lpr::BinarizeFixed(grey.data(), kW, kH, lpr::OtsuThreshold(grey.data(), kW, kH),
                               out.data());
        } else {
            TestArena arena;
            lpr::BinarizeLocal(grey.data(), kW, kH, 5, out.data(), arena.get());
        }
        return out;
    }

    TestArena m_arena;
    lpr::Engine_Settings m_settings{};
    lpr::Pipeline_State m_state{};
    lpr::Plate_Area m_candidate{};
    std::vector<uint8_t> m_grey = PlateLikeCrop(kW, kH);
    std::vector<uint8_t> m_twoLevel = std::vector<uint8_t>(kW * kH);
};

TEST_F(BinarizePlateTest, YellowInvertsTheCropThenLocalThenOtsu) {
    std::vector<uint8_t> crop;
    EXPECT_EQ(Attempt(lpr::kPlateColourYellow, 0, &crop), Expected(true, false));
    std::vector<uint8_t> inverted = PlateLikeCrop(kW, kH);
    lpr::InvertGrey(inverted.data(), kW, kH);
    EXPECT_EQ(crop, inverted); // inverted in place
    EXPECT_EQ(Attempt(lpr::kPlateColourYellow, 1, &crop), Expected(true, true));
    EXPECT_NE(Expected(true, true), Expected(true, false));
}

TEST_F(BinarizePlateTest, BlueIsNeverInverted) {
    std::vector<uint8_t> crop;
    EXPECT_EQ(Attempt(lpr::kPlateColourBlue, 0, &crop), Expected(false, false));
    EXPECT_EQ(crop, PlateLikeCrop(kW, kH));
    EXPECT_EQ(Attempt(lpr::kPlateColourBlue, 1, &crop), Expected(false, true));
    EXPECT_EQ(crop, PlateLikeCrop(kW, kH));
}

TEST_F(BinarizePlateTest, UndeterminedTriesFourWays) {
    std::vector<uint8_t> crop;
    EXPECT_EQ(Attempt(lpr::kPlateColourUndetermined, 0, &crop), Expected(false, false));
    EXPECT_EQ(Attempt(lpr::kPlateColourUndetermined, 1, &crop), Expected(true, false));
    EXPECT_EQ(Attempt(lpr::kPlateColourUndetermined, 2, &crop), Expected(false, true));
    EXPECT_EQ(Attempt(lpr::kPlateColourUndetermined, 3, &crop), Expected(true, true));
    EXPECT_EQ(m_settings.arena.topB, m_arena.get()->topB); // integral images released
}

TEST(OtsuThreshold, FlatCropGivesOne) {
    std::vector<uint8_t> flat(40 * 20, 117);
    EXPECT_EQ(lpr::OtsuThreshold(flat.data(), 40, 20), 1);
}

TEST(OtsuThreshold, SplitsTwoLevelsAndIgnoresTheBorderTenth) {
    // Inner part: columns 4..35 and rows 2..17 of a 40 x 20 crop, half 50 and half 180.
    std::vector<uint8_t> crop(40 * 20, 255);
    for (int32_t y = 2; y < 18; ++y) {
        for (int32_t x = 4; x < 36; ++x) {
            crop[static_cast<std::size_t>(y * 40 + x)] = x < 20 ? 50 : 180;
        }
    }
    const int32_t t = lpr::OtsuThreshold(crop.data(), 40, 20);
    // Every split between the two levels has the same variance; the first wins.
    EXPECT_EQ(t, 51);
    std::vector<uint8_t> out(40 * 20);
    lpr::BinarizeFixed(crop.data(), 40, 20, t, out.data());
    EXPECT_EQ(out[2 * 40 + 4], 0);
    EXPECT_EQ(out[2 * 40 + 20], 1);
}

TEST(OtsuThreshold, ClassesOfLessThanATenThousandthAreNotSplitOff) {
    // One pixel far from two close levels that share the rest of the counted area. Counted
    // areas of 104 x 104 (one pixel is 0.0000925 of them) and 96 x 96 (0.000109): the lone
    // pixel is split off only in the second, whether it lies below or above the levels (the
    // first threshold above both levels splits it off from above).
    struct Case {
        int32_t side;
        uint8_t lone;
        uint8_t level;
        int32_t expected;
    };
    const Case cases[] = {
        {130, 100, 200, 201},
        {120, 100, 200, 101},
        {130, 250, 100, 101},
        {120, 250, 100, 102},
    };
    for (const Case &c : cases) {
        const int32_t inner0 = c.side / 10;
        const int32_t inner1 = c.side - c.side / 10; // one past
        const int32_t counted = (inner1 - inner0) * (inner1 - inner0);
        std::vector<uint8_t> crop(static_cast<size_t>(c.side) * c.side, c.level);
        int32_t k = 0;
        for (int32_t y = inner0; y < inner1; ++y) {
            for (int32_t x = inner0; x < inner1; ++x, ++k) {
                uint8_t &v = crop[static_cast<size_t>(y) * c.side + x];
                v = k == 0 ? c.lone : k <= counted / 2 ? c.level : uint8_t(c.level + 1);
            }
        }
        EXPECT_EQ(lpr::OtsuThreshold(crop.data(), c.side, c.side), c.expected)
            << c.side << " lone " << int(c.lone);
    }
}

TEST(BinarizeFixed, BelowThresholdIsBackground) {
    const uint8_t grey[] = {0, 99, 100, 101, 255};
    uint8_t out[5];
    lpr::BinarizeFixed(grey, 5, 1, 100, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0, 0, 1, 1, 1}));
}

// A w x h crop with one value, pixel (px, py) another.
std::vector<uint8_t> OnePixel(int32_t w, int32_t h, uint8_t background, int32_t px, int32_t py,
                              uint8_t value) {
    std::vector<uint8_t> crop(static_cast<std::size_t>(w * h), background);
    crop[static_cast<std::size_t>(py * w + px)] = value;
    return crop;
}

TEST(BinarizeLocal, FlatCropSetsNothing) {
    for (const auto &[w, h] : {std::pair{30, 30}, std::pair{30, 10}}) {
        std::vector<uint8_t> flat(static_cast<std::size_t>(w * h), 90);
        std::vector<uint8_t> out(flat.size(), 7);
        TestArena arena;
        EXPECT_EQ(lpr::BinarizeLocal(flat.data(), w, h, 5, out.data(), arena.get()), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0), w * h) << w << "x" << h;
        EXPECT_TRUE(arena.empty());
    }
}

TEST(BinarizeLocal, BrightPixelAmongZerosBecomesOne) {
    std::vector<uint8_t> crop = OnePixel(30, 30, 0, 15, 15, 255);
    std::vector<uint8_t> out(crop.size());
    TestArena arena;
    lpr::BinarizeLocal(crop.data(), 30, 30, 5, out.data(), arena.get());
    EXPECT_EQ(out[15 * 30 + 15], 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 1), 1);
}

TEST(BinarizeLocal, MarginOfThreeAndAFifthOfTheDeviation) {
    // Pixel (0, 0) of a 20 x 20 crop sees the 6 x 6 corner window (N = 36). Its value and the
    // 35 others, as counts of the values 100 .. 103, give the excess e = N p - s and the
    // spread V = N q - s^2; the pixel is set when e > 3 and V < 25 e^2.
    struct Case {
        const char *name;
        uint8_t p;
        int32_t counts[4];
        uint8_t expected;
    };
    const Case cases[] = {
        {"e 3, V 99", 101, {3, 32, 0, 0}, 0},
        {"e 4, V 128", 101, {4, 31, 0, 0}, 1},
        {"e 7, V 1211 below 1225", 101, {17, 12, 2, 4}, 1},
        {"e 6, V 900 at 900", 101, {13, 18, 1, 3}, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> crop(20 * 20, 100);
        int32_t value = 0;
        int32_t left = c.counts[0];
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                if (x == 0 && y == 0) {
                    crop[0] = c.p;
                    continue;
                }
                while (left == 0)
                    left = c.counts[++value];
                crop[static_cast<size_t>(y) * 20 + x] = static_cast<uint8_t>(100 + value);
                --left;
            }
        }
        std::vector<uint8_t> out(20 * 20, 9);
        TestArena arena;
        lpr::BinarizeLocal(crop.data(), 20, 20, 5, out.data(), arena.get());
        EXPECT_EQ(out[0], c.expected) << c.name;
    }
}

TEST(BinarizeLocal, ComparisonNeedsMoreThan32Bits) {
    // 223 whose 11 x 11 window holds 49 pixels of 171 and 71 of 74: 25 (Np - s)^2 is about
    // 4.3e9.
    std::vector<uint8_t> crop(30 * 30, 74);
    int placed = 0;
    for (int32_t y = 10; y <= 20 && placed < 49; ++y) {
        for (int32_t x = 10; x <= 20 && placed < 49; ++x) {
            if (!(x == 15 && y == 15)) {
                crop[static_cast<std::size_t>(y * 30 + x)] = 171;
                ++placed;
            }
        }
    }
    crop[15 * 30 + 15] = 223;
    std::vector<uint8_t> out(crop.size());
    TestArena arena;
    lpr::BinarizeLocal(crop.data(), 30, 30, 5, out.data(), arena.get());
    EXPECT_EQ(out[15 * 30 + 15], 1);
}

TEST(BinarizeLocal, LargeCropsKeepExactWindowSums) {
    // The integral of squares passes 2^32 here; the windows must still be exact: a bright
    // pixel near the far corner is found and nothing else.
    const int32_t w = 700;
    const int32_t h = 400;
    std::vector<uint8_t> crop = OnePixel(w, h, 200, w - 20, h - 20, 255);
    std::vector<uint8_t> out(crop.size());
    TestArena arena(491520, 8 * w * h + 64);
    lpr::BinarizeLocal(crop.data(), w, h, 5, out.data(), arena.get());
    EXPECT_EQ(out[static_cast<std::size_t>((h - 20) * w + w - 20)], 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 1), 1);
}

// The local threshold summed directly over each pixel's window: clipped at the crop's edges,
// or, when the crop is no larger than the window, shrunk to stay centred.
std::vector<uint8_t> PlainLocalThreshold(const std::vector<uint8_t> &image, int32_t w, int32_t h,
                                         int32_t r) {
    const bool clipped = 2 * r + 1 < w && 2 * r + 1 < h;
    std::vector<uint8_t> out(image.size(), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const int32_t rx = clipped ? r : std::min({r, x, w - 1 - x});
            const int32_t ry = clipped ? r : std::min({r, y, h - 1 - y});
            int64_t n = 0;
            int64_t s = 0;
            int64_t q = 0;
            for (int32_t yy = std::max(y - ry, 0); yy <= std::min(y + ry, h - 1); ++yy) {
                for (int32_t xx = std::max(x - rx, 0); xx <= std::min(x + rx, w - 1); ++xx) {
                    const int64_t v = image[static_cast<std::size_t>(yy * w + xx)];
                    ++n;
                    s += v;
                    q += v * v;
                }
            }
            const int64_t p = image[static_cast<std::size_t>(y * w + x)];
            const int64_t excess = n * p - s;
            const bool bright = clipped ? excess > 3 && n * q - s * s < 25 * excess * excess
                                        : 5 * n * n * p > 5 * n * s + n * q - s * s;
            out[static_cast<std::size_t>(y * w + x)] = bright ? 1 : 0;
        }
    }
    return out;
}

TEST(BinarizeLocal, EveryWindowAsItsPlainSum) {
    // Crops no larger than the window, crops just larger, crops whose integral of squares
    // passes 2^32; noise of every spread, bright blocks on a plate, speckles.
    std::mt19937 random(5);
    struct Size {
        int32_t w;
        int32_t h;
    };
    const Size sizes[] = {{12, 12}, {13, 40}, {40, 13}, {57, 23}, {136, 36}, {600, 160}, {1, 1},
                          {5, 5},   {1, 30},  {30, 2},  {40, 10}, {136, 11}, {11, 60},   {7, 9}};
    int32_t set = 0;
    for (int32_t round = 0; round < 140; ++round) {
        const Size size = sizes[static_cast<std::size_t>(round) % std::size(sizes)];
        // Radius 5 as the engine uses it; small ones; 15 and 16 at the edge of the kept
        // column sums of the shrinking window.
        const int32_t radii[] = {5, 5, 5, 1, 2, 3, 15, 16};
        const int32_t r = radii[static_cast<std::size_t>(round / 3) % std::size(radii)];
        const int32_t low = static_cast<int32_t>(random() % 230);
        const int32_t spread =
            1 + static_cast<int32_t>(random() % static_cast<uint32_t>(256 - low));
        std::vector<uint8_t> crop(static_cast<std::size_t>(size.w * size.h));
        for (int32_t y = 0; y < size.h; ++y) {
            for (int32_t x = 0; x < size.w; ++x) {
                int32_t v = low + static_cast<int32_t>(random() % static_cast<uint32_t>(spread));
                if (round % 3 == 1 && (x / 7) % 2 == 0 && (y / 9) % 3 != 0) {
                    v = std::min(v + 60, 255); // a character's stroke
                } else if (round % 3 == 2) {
                    v = random() % 40 == 0 ? 255 : low;
                }
                crop[static_cast<std::size_t>(y * size.w + x)] = static_cast<uint8_t>(v);
            }
        }
        std::vector<uint8_t> out(crop.size(), 9);
        TestArena arena(491520, 8 * size.w * size.h + 64);
        ASSERT_EQ(lpr::BinarizeLocal(crop.data(), size.w, size.h, r, out.data(), arena.get()), 0);
        ASSERT_EQ(out, PlainLocalThreshold(crop, size.w, size.h, r))
            << "round " << round << " " << size.w << "x" << size.h << " r " << r;
        set += static_cast<int32_t>(std::count(out.begin(), out.end(), 1));
    }
    EXPECT_GT(set, 1000);
}

TEST(BinarizeLocal, CropTenHighUsesTheShrinkingWindow) {
    // At a corner the shrinking window is the pixel itself, so nothing there is brighter than
    // its window; the clipped window of a larger crop finds it.
    std::vector<uint8_t> out(40 * 40);
    TestArena arena;
    std::vector<uint8_t> low = OnePixel(40, 10, 0, 0, 0, 255);
    lpr::BinarizeLocal(low.data(), 40, 10, 5, out.data(), arena.get());
    EXPECT_EQ(out[0], 0);
    std::vector<uint8_t> tall = OnePixel(40, 40, 0, 0, 0, 255);
    lpr::BinarizeLocal(tall.data(), 40, 40, 5, out.data(), arena.get());
    EXPECT_EQ(out[0], 1);
    EXPECT_TRUE(arena.empty());
}

TEST(BinarizeLocal, ShrinkingWindowFindsAFaintlyBrighterPixel) {
    // Row 5 of a 40 x 10 crop of 100s: window 11 x 9, N = 99. A pixel of 101 exceeds the
    // mean (100 + 1/99) by more than a fifth of the variance (about 0.01).
    std::vector<uint8_t> crop = OnePixel(40, 10, 100, 20, 5, 101);
    std::vector<uint8_t> out(crop.size());
    TestArena arena;
    lpr::BinarizeLocal(crop.data(), 40, 10, 5, out.data(), arena.get());
    EXPECT_EQ(out[5 * 40 + 20], 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 1), 1);
}

TEST(RemoveLongRuns, LimitByWidthAndRows) {
    EXPECT_EQ(lpr::LongRunLimit(150, false), 30);
    EXPECT_EQ(lpr::LongRunLimit(100, false), 20);
    EXPECT_EQ(lpr::LongRunLimit(60, true), 20);
    EXPECT_EQ(lpr::LongRunLimit(300, true), 30);
}

// Clears runs of the image into an all-1 canvas, so every cleared pixel shows as 0.
std::vector<uint8_t> ClearedPixels(const std::vector<uint8_t> &image, int32_t w, int32_t h,
                                   bool twoRow) {
    std::vector<uint8_t> canvas(image.size(), 1);
    lpr::ClearLongRuns(image.data(), canvas.data(), w, h, twoRow);
    return canvas;
}

std::vector<uint8_t> Line(int32_t w, int32_t h, int32_t row, int32_t from, int32_t to) {
    std::vector<uint8_t> image(static_cast<std::size_t>(w * h), 0);
    std::fill(image.begin() + row * w + from, image.begin() + row * w + to + 1, 1);
    return image;
}

// The cleared rectangle, or an empty one when nothing was cleared.
struct Rect {
    int32_t left = 0, top = 0, right = -1, bottom = -1; // inclusive
    bool operator==(const Rect &o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

Rect ClearedRect(const std::vector<uint8_t> &canvas, int32_t w, int32_t h) {
    Rect r{w, h, -1, -1};
    int32_t cleared = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (canvas[static_cast<std::size_t>(y * w + x)] == 0) {
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x),
                     std::max(r.bottom, y)};
                ++cleared;
            }
        }
    }
    if (cleared == 0) {
        return Rect{};
    }
    // Callers expect a solid rectangle.
    EXPECT_EQ(cleared, (r.right - r.left + 1) * (r.bottom - r.top + 1));
    return r;
}

TEST(RemoveLongRuns, ClearsLongRunsWithTheirNeighbouringRows) {
    struct Case {
        const char *what;
        int32_t row, from, to; // the line, inclusive
        Rect cleared;
    };
    const int32_t w = 100;
    const int32_t h = 40;
    const Case cases[] = {
        // rows 9, 10 and 11 see it and clear themselves and the row above; the cleared span
        // takes the line's 25 columns and the next one
        {"upper half", 10, 30, 54, Rect{30, 8, 55, 11}},
        // rows 29, 30 and 31 clear themselves and the row below
        {"lower half", 30, 30, 54, Rect{30, 29, 55, 32}},
        {"at the limit", 10, 30, 49, Rect{}},
        {"one past the limit", 10, 30, 50, Rect{30, 8, 51, 11}},
        {"reaching the last column", 10, 70, 99, Rect{70, 8, 99, 11}},
        {"ending one before the last column", 10, 75, 98, Rect{75, 8, 99, 11}},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> canvas =
            ClearedPixels(Line(w, h, c.row, c.from, c.to), w, h, false);
        const Rect r = ClearedRect(canvas, w, h);
        EXPECT_TRUE(r == c.cleared)
            << c.what << ": got " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
}

TEST(RemoveLongRuns, CopiesThenClearsOnlyTheCopy) {
    const int32_t w = 100;
    const int32_t h = 40;
    std::vector<uint8_t> image = Line(w, h, 10, 30, 54);
    image[20 * w + 5] = 1; // a lone pixel stays
    const std::vector<uint8_t> original = image;
    std::vector<uint8_t> cleaned(image.size(), 9);
    lpr::RemoveLongRunsIn(image.data(), cleaned.data(), w, h, false);
    EXPECT_EQ(image, original);
    EXPECT_EQ(std::count(cleaned.begin(), cleaned.end(), 1), 1);
    EXPECT_EQ(cleaned[20 * w + 5], 1);
    EXPECT_EQ(std::count(cleaned.begin(), cleaned.end(), 0), w * h - 1);
}

TEST(RemoveLongRuns, RunsJoinAcrossTheThreeRows) {
    // Two 12-pixel pieces in rows 10 and 11 that touch diagonally make one run of 24.
    const int32_t w = 100;
    const int32_t h = 40;
    std::vector<uint8_t> image = Line(w, h, 10, 30, 41);
    std::fill(image.begin() + 11 * w + 42, image.begin() + 11 * w + 54, 1);
    const Rect r = ClearedRect(ClearedPixels(image, w, h, false), w, h);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 54);
}

TEST(RemoveLongRuns, PipelineBuffers) {
    const int32_t w = 100;
    const int32_t h = 40;
    std::vector<uint8_t> image = Line(w, h, 10, 30, 54);
    std::vector<uint8_t> cleaned(image.size(), 9);
    lpr::Pipeline_State state{};
    state.cropTwoLevel = image.data();
    state.cropCleaned = cleaned.data();
    state.cropWidth = w;
    state.cropHeight = h;
    lpr::Engine_Settings settings{};
    settings.pipeline = &state;
    lpr::RemoveLongRuns(&settings, false);
    EXPECT_EQ(std::count(cleaned.begin(), cleaned.end(), 0), w * h);
    // Two-row limit 33 keeps it.
    lpr::RemoveLongRuns(&settings, true);
    EXPECT_EQ(cleaned, image);
}

} // namespace
