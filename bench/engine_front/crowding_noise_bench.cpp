// The locator's crowding count on random noise, its worst case: the candidates that survive
// the filters, each counted against every candidate the locator made (tens of thousands).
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

// Arguments: width, height, row step, pass.
void BM_CrowdingPenaltyOnNoise(benchmark::State &state) {
    // The third argument is the row step; 2 is field mode.
    kestrune::bench::Noise_Front_End noise(static_cast<int32_t>(state.range(0)),
                                           static_cast<int32_t>(state.range(1)),
                                           static_cast<int32_t>(state.range(2)));
    lpr::Engine_Settings *settings = &noise.engine.settings();
    const lpr::Locator_Params params =
        lpr::MakeLocatorParams(kNoiseMinPlateWidth, kNoiseMaxPlateWidth, *settings);
    // The locator's steps up to the count, as it takes them.
    std::vector<lpr::Plate_Area> given;
    // Each component of the requested pass becomes a candidate box, keeping its polarity.
    for (const lpr::Edge_Component &e :
         noise.engine.Components(static_cast<uint8_t>(state.range(3)), kNoiseMinPlateWidth,
                                 kNoiseMaxPlateWidth, noise.region)) {
        given.push_back(
            lpr::CandidateFromBox(lpr::VX_RECT{e.left, e.top, e.right, e.bottom}, e.polarity));
    }
    // The steps below run once, outside the timing, so the timed count receives exactly what the
    // locator would hand it.
    const auto n = static_cast<int32_t>(given.size());
    lpr::Plate_Area *c = given.data();
    lpr::CandidateMeanColoursMany(c, n, nullptr, 1, &lpr::Plate_Area::colour1, settings);
    lpr::SortCandidates(c, n, false, &settings->arena);
    lpr::ChainMerge(c, n, params.rowStep, &settings->arena);
    lpr::ShapeFilter(c, n, params.aspect);
    lpr::AbsorbBackground(c, n, params.rowStep, &settings->arena);
    lpr::ShapeFilter(c, n, params.aspect);
    lpr::AssignCandidateColours(c, n, settings);
    lpr::TwoRowMerge(c, n, params, settings, &settings->arena);
    // FilterCandidates returns the number still active. Scoring and the final sort handle only
    // those active candidates, while the crowding count measures each of them against all n.
    const int32_t active = lpr::FilterCandidates(c, n, params);
    lpr::ScoreCandidates(c, active, params, *settings);
    lpr::SortCandidates(c, active, true, &settings->arena);

    // work holds a copy of given so that given survives unchanged.
    std::vector<lpr::Plate_Area> work = given;
    for (auto _ : state) {
        // AddCrowdingPenalty changes the candidates it is given, so each iteration restores the
        // same input first. The time of this copy is included in the figure.
        std::copy(given.begin(), given.end(), work.begin());
        lpr::AddCrowdingPenalty(work.data(), active, n, &settings->arena);
        benchmark::DoNotOptimize(work.data());
    }
    // These counters make the reported time comparable with the number of candidates: candidates
    // is every candidate made, and counted is the ones penalised.
    state.counters["candidates"] = n;
    state.counters["counted"] = active;
}
BENCHMARK(BM_CrowdingPenaltyOnNoise)
    ->Args({1920, 1080, 2, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({2999, 2999, 1, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
