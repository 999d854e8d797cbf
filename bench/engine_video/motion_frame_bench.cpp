// Speed of one LPR_RecognizeImage call in the motion mode on synthetic 1280 x 720 R,G,B
// frames: a still street of blocky texture, and a textured vehicle-sized patch that moves
// 16 rows between frames (so every call finds a region of change and searches it), or a
// frame equal to the one before (no change: only the block means are measured).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/lpr.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

std::vector<uint8_t> Frame(int32_t patchTop) {
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3);
    std::mt19937 random(7);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t v = static_cast<uint8_t>(60 + (x / 16 * 37 + y / 16 * 91) % 120);
            std::memset(&frame[static_cast<size_t>(y * kWidth + x) * 3], v, 3);
        }
    }
    for (int32_t y = patchTop; y < patchTop + 240; ++y) {
        for (int32_t x = 480; x < 880; ++x) {
            const uint8_t v = static_cast<uint8_t>((x / 6 + (y - patchTop) / 10) % 2 ? 40 : 210);
            std::memset(&frame[static_cast<size_t>(y * kWidth + x) * 3], v, 3);
        }
    }
    return frame;
}

LPR_Handle *MotionEngine() {
    LPR_Config config{0, 1, 1, 4, 70, 400, kWidth, kHeight, {'\xBE', '\xA9', 0, 0}};
    return LPR_CreateEngine(&config);
}

void BM_MovingPatch(benchmark::State &state) {
    LPR_Handle *engine = MotionEngine();
    const std::vector<uint8_t> frames[2] = {Frame(300), Frame(284)};
    LPR_Result results[4] = {};
    int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            LPR_RecognizeImage(frames[i].data(), kWidth, kHeight, results, nullptr, engine));
        i ^= 1;
    }
    LPR_FreeEngine(engine);
}
BENCHMARK(BM_MovingPatch)->Unit(benchmark::kMillisecond);

void BM_StillFrame(benchmark::State &state) {
    LPR_Handle *engine = MotionEngine();
    const std::vector<uint8_t> frame = Frame(300);
    LPR_Result results[4] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            LPR_RecognizeImage(frame.data(), kWidth, kHeight, results, nullptr, engine));
    }
    LPR_FreeEngine(engine);
}
BENCHMARK(BM_StillFrame)->Unit(benchmark::kMillisecond);

} // namespace
