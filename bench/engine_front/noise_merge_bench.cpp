// The locator on random noise, its worst case: tens of thousands of small components that
// stand beside each other. Measures one locator pass and the merge sweeps alone, with the
// pairs that cannot join skipped (arena given) and with every pair scanned (no arena).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/engine_front/noise_front_end.h"
#include "engine/colour_analysis.h"
#include "engine/plate_locator.h"
#include "engine/plate_locator_steps.h"

namespace {

using kestrune::bench::kNoiseMaxPlateWidth;
using kestrune::bench::kNoiseMinPlateWidth;
using kestrune::bench::Noise_Front_End;

// Arguments: width, height, pass.
void BM_LocatorOnNoise(benchmark::State &state) {
    Noise_Front_End noise(static_cast<int32_t>(state.range(0)),
                          static_cast<int32_t>(state.range(1)));
    const auto pass = static_cast<uint8_t>(state.range(2));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            noise.engine.Locate(pass, kNoiseMinPlateWidth, kNoiseMaxPlateWidth, noise.region));
}
BENCHMARK(BM_LocatorOnNoise)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({300, 2999, 0})
    ->Unit(benchmark::kMillisecond);

// Arguments: width, height, skip (1: with the arena, 0: every pair), row step (2: field
// mode, half heights and double gaps: the most sweeps).
void BM_MergeSweepsOnNoise(benchmark::State &state) {
    const auto rowStep = static_cast<int32_t>(state.range(3));
    Noise_Front_End noise(static_cast<int32_t>(state.range(0)),
                          static_cast<int32_t>(state.range(1)), rowStep);
    std::vector<lpr::Plate_Area> candidates;
    for (const lpr::Edge_Component &e :
         noise.engine.Components(0, kNoiseMinPlateWidth, kNoiseMaxPlateWidth, noise.region)) {
        lpr::Plate_Area c =
            lpr::CandidateFromBox(lpr::VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity);
        lpr::CandidateMeanColours(&c, 1, &noise.engine.settings());
        candidates.push_back(c);
    }
    std::sort(candidates.begin(), candidates.end(), lpr::CompareCandidateLeft);
    lpr::Work_Arena *arena = state.range(2) != 0 ? &noise.engine.settings().arena : nullptr;
    const auto n = static_cast<int32_t>(candidates.size());
    int32_t sweeps = 0;
    for (auto _ : state) {
        std::vector<lpr::Plate_Area> c = candidates;
        sweeps = lpr::ChainMerge(c.data(), n, rowStep, arena) + 1;
        lpr::ShapeFilter(c.data(), n, 35 * rowStep);
        lpr::AbsorbBackground(c.data(), n, rowStep, arena);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["candidates"] = n;
    state.counters["chain sweeps"] = sweeps;
}
BENCHMARK(BM_MergeSweepsOnNoise)
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 1, 2})
    ->Args({1920, 1080, 0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
