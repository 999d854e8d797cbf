// The locator's colour steps and its two-row merge on random noise, their worst case: the
// candidates' own and other colours, the colour classes and the two-row merge, each timed alone on
// the candidates the locator hands it (tens of thousands of small ones).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/engine_front/noise_front_end.h"
#include "engine/candidate_colours.h"
#include "engine/candidate_order.h"
#include "engine/plate_locator.h"
#include "engine/plate_locator_steps.h"

namespace {

using kestrune::bench::kNoiseMaxPlateWidth;
using kestrune::bench::kNoiseMinPlateWidth;

// Noise of one size and field mode, and the candidates as each step receives them.
struct Noise_Steps {
    kestrune::bench::Noise_Front_End noise;
    lpr::probe::Front_End &engine = noise.engine;
    lpr::Locator_Params params{};
    std::vector<lpr::Plate_Area> boxes;    // before their colours
    std::vector<lpr::Plate_Area> merged;   // before the colour classes
    std::vector<lpr::Plate_Area> coloured; // before the two-row merge

    Noise_Steps(int32_t width, int32_t height, int32_t rowStep, uint8_t pass)
        : noise(width, height, rowStep) {
        const lpr::VX_RECT region = noise.region;
        params =
            lpr::MakeLocatorParams(kNoiseMinPlateWidth, kNoiseMaxPlateWidth, engine.settings());
        for (const lpr::Edge_Component &e :
             engine.Components(pass, kNoiseMinPlateWidth, kNoiseMaxPlateWidth, region)) {
            boxes.push_back(
                lpr::CandidateFromBox(lpr::VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity));
        }
        merged = boxes;
        const auto n = static_cast<int32_t>(merged.size());
        lpr::Engine_Settings *settings = &engine.settings();
        lpr::CandidateOwnAndOtherColours(merged.data(), n, settings);
        lpr::SortCandidates(merged.data(), n, false, &settings->arena);
        lpr::ChainMerge(merged.data(), n, params.rowStep, &settings->arena);
        lpr::ShapeFilter(merged.data(), n, params.aspect);
        lpr::AbsorbBackground(merged.data(), n, params.rowStep, &settings->arena);
        lpr::ShapeFilter(merged.data(), n, params.aspect);
        coloured = merged;
        lpr::AssignCandidateColours(coloured.data(), n, settings);
    }
};

// Times one step on a fresh copy of the candidates it receives; arguments of each: width,
// height, row step, pass.
template <typename Step>
void TimeStep(benchmark::State &state, std::vector<lpr::Plate_Area> Noise_Steps::*input,
              Step step) {
    Noise_Steps noise(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                      static_cast<int32_t>(state.range(2)), static_cast<uint8_t>(state.range(3)));
    const std::vector<lpr::Plate_Area> &given = noise.*input;
    std::vector<lpr::Plate_Area> c = given;
    const auto n = static_cast<int32_t>(c.size());
    for (auto _ : state) {
        std::copy(given.begin(), given.end(), c.begin());
        step(c.data(), n, noise);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["candidates"] = n;
    // The candidates that may be the lower row of a two-row plate.
    state.counters["lower rows"] = static_cast<double>(
        std::count_if(noise.coloured.begin(), noise.coloured.end(), [](const lpr::Plate_Area &a) {
            return a.removed == 0 && (a.colourClass == lpr::kPlateColourYellow ||
                                      a.colourClass == lpr::kPlateColourWhite ||
                                      a.colourClass == lpr::kPlateColourGreen);
        }));
}

void BM_CandidateColoursOnNoise(benchmark::State &state) {
    TimeStep(state, &Noise_Steps::boxes, [](lpr::Plate_Area *c, int32_t n, Noise_Steps &noise) {
        lpr::CandidateOwnAndOtherColours(c, n, &noise.engine.settings());
    });
}

void BM_ColourClassesOnNoise(benchmark::State &state) {
    TimeStep(state, &Noise_Steps::merged, [](lpr::Plate_Area *c, int32_t n, Noise_Steps &noise) {
        lpr::AssignCandidateColours(c, n, &noise.engine.settings());
    });
}

void BM_TwoRowMergeOnNoise(benchmark::State &state) {
    TimeStep(state, &Noise_Steps::coloured, [](lpr::Plate_Area *c, int32_t n, Noise_Steps &noise) {
        lpr::Engine_Settings *settings = &noise.engine.settings();
        lpr::TwoRowMerge(c, n, noise.params, settings, &settings->arena);
    });
}

void NoiseSizes(benchmark::internal::Benchmark *b) {
    b->Args({1920, 1080, 2, 1})->Args({1920, 1080, 1, 0})->Args({2999, 2999, 1, 0});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_CandidateColoursOnNoise)->Apply(NoiseSizes);
BENCHMARK(BM_ColourClassesOnNoise)->Apply(NoiseSizes);
BENCHMARK(BM_TwoRowMergeOnNoise)->Apply(NoiseSizes);

} // namespace
