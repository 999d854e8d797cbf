// The labelling of one pass on noise, where it costs most: the edge map of noise holds
// millions of short runs, and the component table fills far beyond what the locator keeps.
// Measures the runs alone and the whole labelling (runs included), in frame and field mode.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/engine_worst/worst_case_images.h"
#include "engine/bit_components.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace {

constexpr int32_t kMinPlateWidth = 70;
constexpr int32_t kMaxPlateWidth = 200; // the full-size search of the phone's configuration
constexpr int32_t kLocatorCapacity = 30000;

enum Noise_Kind { kUniform, kSaltAndPepper };

// The edge map of a noise picture in an engine with the arena of the real engine.
struct Noise_Edges {
    kestrune::bench::Rgb_Picture picture;
    lpr::probe::Front_End engine{kMinPlateWidth, kMaxPlateWidth, lpr::kPixelLayoutRGB,
                                 lpr::kArenaBSize};
    lpr::VX_RECT region;

    Noise_Edges(int32_t width, int32_t height, int64_t kind, int64_t pass)
        : picture(kind == kUniform ? kestrune::bench::UniformNoise(width, height, 7)
                                   : kestrune::bench::SaltAndPepper(width, height, 100, 7)),
          region{0, 0, width, height} {
        engine.MakeGrey(picture.rgb.data(), width, height, 1);
        engine.BuildEdges(region);
        engine.pipeline().pass = static_cast<uint8_t>(pass);
    }
};

// Arguments: width, height, kind (0 uniform, 1 salt and pepper), pass.
void BM_RunsOfNoise(benchmark::State &state) {
    Noise_Edges noise(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                      state.range(2), state.range(3));
    std::vector<lpr::Bit_Run> runs(static_cast<size_t>(noise.region.right + 1) *
                                   noise.region.bottom);
    for (auto _ : state) {
        auto count = static_cast<int32_t>(runs.size());
        lpr::ExtractBitRuns(1, kMaxPlateWidth / 6, noise.region, runs.data(), &count,
                            &noise.engine.settings());
        benchmark::DoNotOptimize(runs.data());
        state.counters["runs"] = count;
    }
}

// Arguments as above, and field (1: a noise picture of half the rows, as the grey image of
// field mode has, with the component heights the locator halves there).
void BM_ComponentsOfNoise(benchmark::State &state) {
    const int64_t rowStep = state.range(4) != 0 ? 2 : 1;
    Noise_Edges noise(static_cast<int32_t>(state.range(0)),
                      static_cast<int32_t>(state.range(1) / rowStep), state.range(2),
                      state.range(3));
    const auto minHeight = static_cast<int32_t>(kMinPlateWidth / 10 / rowStep);
    const auto maxHeight = static_cast<int32_t>(kMaxPlateWidth / 3 / rowStep);
    std::vector<lpr::Edge_Component> out(kLocatorCapacity);
    for (auto _ : state) {
        int32_t n = kLocatorCapacity;
        lpr::LabelBitComponents(minHeight, maxHeight, 1, kMaxPlateWidth / 6, noise.region,
                                out.data(), &n, &noise.engine.settings());
        benchmark::DoNotOptimize(out.data());
        state.counters["components"] = n;
    }
}

void NoiseArgs(benchmark::internal::Benchmark *b) {
    b->Args({1920, 1080, kUniform, 0})
        ->Args({1920, 1080, kUniform, 1})
        ->Args({1920, 1080, kSaltAndPepper, 0})
        ->Args({2999, 2999, kUniform, 0})
        ->Args({2999, 2999, kSaltAndPepper, 1})
        ->Unit(benchmark::kMillisecond);
}
void ComponentArgs(benchmark::internal::Benchmark *b) {
    b->Args({1920, 1080, kUniform, 0, 0})
        ->Args({1920, 1080, kUniform, 1, 0})
        ->Args({1920, 1080, kSaltAndPepper, 0, 0})
        ->Args({1920, 1080, kUniform, 0, 1})
        ->Args({2999, 2999, kUniform, 0, 0})
        ->Args({2999, 2999, kSaltAndPepper, 1, 0})
        ->Args({2999, 2999, kUniform, 0, 1})
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_RunsOfNoise)->Apply(NoiseArgs);
BENCHMARK(BM_ComponentsOfNoise)->Apply(ComponentArgs);

} // namespace
