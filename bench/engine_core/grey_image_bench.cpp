// Speed of the working grey image and of a whole recognise call on photo-sized images.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/context.h"
#include "engine/grey_image.h"
#include "engine/lpr.h"

namespace {

std::vector<uint8_t> NoiseImage(int32_t width, int32_t height) {
    // Three bytes per pixel of random noise from a fixed seed, so every size is filled the same
    // way on each run.
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(7);
    for (uint8_t &byte : image)
        byte = static_cast<uint8_t>(random());
    return image;
}

// Arguments: width, height, scale (1 full size, 2 half size), pixel layout.
void BM_FillGreyImage(benchmark::State &state) {
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    const int32_t scale = static_cast<int32_t>(state.range(2));
    const uint8_t layout = static_cast<uint8_t>(state.range(3));
    const std::vector<uint8_t> image = NoiseImage(width, height);
    lpr::Pipeline_State pipeline{};
    pipeline.sourcePixels = image.data();
    pipeline.sourceWidth = width;
    pipeline.sourceHeight = height;
    // Rows are packed with no padding, so the stride is exactly three bytes per pixel.
    pipeline.sourceStride = width * 3;
    // The grey size is the source size divided by scale with truncation: 1920 x 1080 at scale 2
    // gives 960 x 540, and 2999 gives 1499.
    const int32_t greyWidth = width / scale;
    const int32_t greyHeight = height / scale;
    std::vector<uint8_t> grey(static_cast<size_t>(greyWidth) * greyHeight);
    for (auto _ : state) {
        lpr::FillGreyImage(pipeline, layout, scale, grey.data(), greyWidth, greyHeight);
        // Both calls keep the writes to grey from being optimised away between iterations.
        benchmark::DoNotOptimize(grey.data());
        benchmark::ClobberMemory();
    }
    // Only the grey output bytes are counted, e.g. 960 * 540 = 518,400 per iteration, not the
    // source bytes read.
    state.SetBytesProcessed(state.iterations() * int64_t{greyWidth} * greyHeight);
}
BENCHMARK(BM_FillGreyImage)
    ->Args({1280, 800, 1, lpr::kPixelLayoutRGB})
    ->Args({1280, 800, 2, lpr::kPixelLayoutRGB})
    ->Args({1920, 1080, 1, lpr::kPixelLayoutRGB})
    ->Args({1920, 1080, 1, lpr::kPixelLayoutBGR})
    ->Args({1920, 1080, 2, lpr::kPixelLayoutRGB})
    ->Args({1920, 1080, 2, lpr::kPixelLayoutYUV})
    ->Args({2999, 2999, 1, lpr::kPixelLayoutRGB})
    ->Args({2999, 2999, 2, lpr::kPixelLayoutRGB});

// The whole call as the engine bridge makes it, with whatever stages the engine has.
void BM_RecognizeImage(benchmark::State &state) {
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    const std::vector<uint8_t> image = NoiseImage(width, height);
    LPR_Config config{0, 0, 1, 4, 70, 400, 2000, 2000, {'\xBE', '\xA9', 0, 0}};
    // The engine is created once, outside the loop, and freed after it, so only recognition is
    // timed.
    LPR_Handle *handle = LPR_CreateEngine(&config);
    LPR_Result results[4];
    for (auto _ : state) {
        // Results from each call are overwritten; the return value is kept so the call is not
        // removed.
        benchmark::DoNotOptimize(
            LPR_RecognizeImage(image.data(), width, height, results, nullptr, handle));
    }
    LPR_FreeEngine(handle);
}
// Reported in milliseconds, because one whole call takes far longer than the grey fill alone.
BENCHMARK(BM_RecognizeImage)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
