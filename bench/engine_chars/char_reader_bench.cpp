// Speed of reading characters: one character through every stage, the stages alone, and a
// seven-character plate region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/char_classifier.h"
#include "engine/char_features.h"
#include "engine/char_reader.h"
#include "engine/context.h"

namespace {

// Owns the two buffers the arena is laid over. It is built once per benchmark, outside the timed
// loop, and the buffers live as long as the arena.
class BenchArena {
public:
    BenchArena() : m_a(491520), m_b(4000000) {
        lpr::ArenaInit(&m_arena, m_a.data(), static_cast<int32_t>(m_a.size()), m_b.data(),
                       static_cast<int32_t>(m_b.size()));
    }
    lpr::Work_Arena *get() { return &m_arena; }

private:
    std::vector<uint8_t> m_a;
    std::vector<uint8_t> m_b;
    lpr::Work_Arena m_arena{};
};

// A plate region of seven glyph-like crops, 24 x 48 each with 4-pixel gaps.
std::vector<uint8_t> Region(int32_t w, int32_t h) {
    // A fixed seed makes the region identical on every run and in every benchmark.
    std::mt19937 random(5);
    std::vector<uint8_t> region(static_cast<std::size_t>(w * h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // cx is the column within a 28-pixel cell: 24 for the glyph and 4 for the gap, so x =
            // 30 gives cx = 2.
            const int32_t cx = x % 28;
            // Three strokes per glyph: a vertical bar at cx 5 to 8, a horizontal bar at rows 21 to
            // 24 inside the glyph, and a slanted band where cx + y/3 is 21 to 24.
            const bool stroke = (cx > 4 && cx < 9) || (y > 20 && y < 25 && cx < 24) ||
                                (cx + y / 3 > 20 && cx + y / 3 < 25);
            // Stroke pixels come out between 40 and 55 and background pixels between 200 and 215,
            // with the noise added to each.
            region[static_cast<std::size_t>(y * w + x)] =
                static_cast<uint8_t>((stroke ? 40 : 200) + random() % 16);
        }
    }
    return region;
}

void BM_RecognizeChar(benchmark::State &state) {
    const std::vector<uint8_t> crop = Region(24, 48);
    BenchArena arena;
    lpr::Char_Rank ranking[85];
    for (auto _ : state) {
        // The box is declared inside the loop, so every call starts from the full 24 x 48 crop.
        int16_t box[4] = {0, 0, 24, 48};
        // The ranking array has 85 entries, matching the range 0 to 84 passed here.
        lpr::RecognizeChar(crop.data(), 24, 48, 0, 84, box, ranking, arena.get());
        benchmark::DoNotOptimize(ranking[0].distance);
    }
}
BENCHMARK(BM_RecognizeChar);

void BM_PrepareCharFeatures(benchmark::State &state) {
    const std::vector<uint8_t> crop = Region(24, 48);
    BenchArena arena;
    uint8_t features[512];
    for (auto _ : state) {
        int16_t box[4] = {0, 0, 24, 48};
        lpr::PrepareCharFeatures(crop.data(), 24, 48, box, features, arena.get());
        benchmark::DoNotOptimize(features[0]);
    }
}
BENCHMARK(BM_PrepareCharFeatures);

void BM_ClassifyFeatures(benchmark::State &state) {
    const std::vector<uint8_t> crop = Region(24, 48);
    BenchArena arena;
    uint8_t features[512];
    int16_t box[4] = {0, 0, 24, 48};
    // The features are made once, outside the loop, so only classification is timed.
    lpr::PrepareCharFeatures(crop.data(), 24, 48, box, features, arena.get());
    lpr::Char_Rank ranking[85];
    for (auto _ : state) {
        lpr::ClassifyFeatures(0, 84, features, ranking, arena.get());
        benchmark::DoNotOptimize(ranking[0].distance);
    }
}
BENCHMARK(BM_ClassifyFeatures);

void BM_RecognizeCharString(benchmark::State &state) {
    // 196 pixels wide, seven 28-pixel cells.
    const int32_t w = 7 * 28;
    const int32_t h = 48;
    const std::vector<uint8_t> region = Region(w, h);
    uint16_t boxes[7][4];
    for (uint16_t i = 0; i < 7; ++i) {
        // Each box begins at its cell's left edge, i * 28 (56 for the third), and covers the 24 x
        // 48 glyph.
        boxes[i][0] = static_cast<uint16_t>(i * 28);
        boxes[i][1] = 0;
        boxes[i][2] = 24;
        boxes[i][3] = 48;
    }
    BenchArena arena;
    lpr::Char_Code codes[7];
    lpr::Char_Candidates candidates[7];
    for (auto _ : state) {
        lpr::RecognizeCharString(region.data(), w, h, boxes, "*@&&&&&", codes, candidates, 7,
                                 arena.get());
        benchmark::DoNotOptimize(codes[6].code);
    }
}
BENCHMARK(BM_RecognizeCharString);

} // namespace
