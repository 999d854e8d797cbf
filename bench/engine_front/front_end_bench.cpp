// Speed of the engine's front end: the grey image (with the edge map the driver builds
// with it), the edge map alone, the components of one pass and the locator of one pass.
#include <benchmark/benchmark.h>

#include "bench/engine_front/bench_photos.h"
#include "engine/bit_components.h"
#include "engine/driver.h"
#include "engine/edge_map.h"
#include "engine/plate_locator.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace {

// This plate width range matches the driver's full-size search. The component and locator
// benchmarks derive their height and run limits from it.
constexpr int32_t kMinPlateWidth = 70;
constexpr int32_t kMaxPlateWidth = 200; // the full-size search of the driver

// Pictures are cached by size, so only the first benchmark of a size pays to load one, and it does
// so before its timed loop.
const kestrune::bench::Bench_Photo &Photo(const benchmark::State &state) {
    return kestrune::bench::PhotoOfSize(static_cast<int32_t>(state.range(0)),
                                        static_cast<int32_t>(state.range(1)));
}

// Items are pixels here (iterations x width x height), so the report also gives pixels per second.
void SetPixels(benchmark::State &state) {
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// This stands in for the candidate pass. It reports no records and no plate found, so
// RecognizePlates does the grey image and edge map and nothing after them.
int32_t NoCandidatePass(int32_t, int32_t, lpr::VX_RECT *, int32_t, lpr::Engine_Settings *settings) {
    *settings->pipeline->recordCount = 0;
    *settings->pipeline->plateFound = 0;
    return 0;
}

// The driver with its candidate passes replaced by nothing: grey image plus edge map.
void BM_GreyImageWithEdgeMap(benchmark::State &state) {
    const auto &photo = Photo(state);
    lpr::probe::Front_End engine(kMinPlateWidth, kMaxPlateWidth);
    // SetCandidatePass returns the pass it replaces. It is restored after the loop, so benchmarks
    // that run later in the same process use the real pass again.
    const lpr::Candidate_Pass previous = lpr::SetCandidatePass(&NoCandidatePass);
    lpr::Plate_Record records[lpr::kMaxPlateRecords];
    const lpr::VX_RECT region{0, 0, photo.width, photo.height};
    for (auto _ : state) {
        // The call takes the count through a pointer, so the count is set afresh before each call.
        int32_t count = 5;
        lpr::RecognizePlates(photo.rgb.data(), photo.width, photo.height, records, &count, &region,
                             &engine.settings(), 0);
        benchmark::DoNotOptimize(count);
    }
    lpr::SetCandidatePass(previous);
    SetPixels(state);
}

void BM_EdgeMap(benchmark::State &state) {
    const auto &photo = Photo(state);
    lpr::probe::Front_End engine(kMinPlateWidth, kMaxPlateWidth);
    // The edge map is built from the grey image, which has to exist before timing starts.
    engine.MakeGrey(photo.rgb.data(), photo.width, photo.height, 1);
    const lpr::VX_RECT region{0, 0, photo.width, photo.height};
    for (auto _ : state) {
        lpr::BuildEdgeMap(&engine.settings(), 0, region);
        benchmark::DoNotOptimize(engine.bits(0));
    }
    SetPixels(state);
}

void BM_Components(benchmark::State &state) {
    const auto &photo = Photo(state);
    lpr::probe::Front_End engine(kMinPlateWidth, kMaxPlateWidth);
    engine.MakeGrey(photo.rgb.data(), photo.width, photo.height, 1);
    const lpr::VX_RECT region{0, 0, photo.width, photo.height};
    // The edges are built once, before timing. The third argument then chooses which pass the
    // labelling and the locator read.
    engine.BuildEdges(region);
    engine.pipeline().pass = static_cast<uint8_t>(state.range(2));
    std::vector<lpr::Edge_Component> out(30000);
    for (auto _ : state) {
        // n goes in as the capacity of out and comes back as the number written, so it is reset on
        // every iteration.
        int32_t n = 30000;
        // With 70 and 200, the component height limits are 7 and 66, and the run argument is 33.
        lpr::LabelBitComponents(kMinPlateWidth / 10, kMaxPlateWidth / 3, 1, kMaxPlateWidth / 6,
                                region, out.data(), &n, &engine.settings());
        benchmark::DoNotOptimize(n);
        state.counters["components"] = n;
    }
    SetPixels(state);
}

void BM_Locator(benchmark::State &state) {
    const auto &photo = Photo(state);
    lpr::probe::Front_End engine(kMinPlateWidth, kMaxPlateWidth);
    engine.MakeGrey(photo.rgb.data(), photo.width, photo.height, 1);
    const lpr::VX_RECT region{0, 0, photo.width, photo.height};
    engine.BuildEdges(region);
    engine.pipeline().pass = static_cast<uint8_t>(state.range(2));
    lpr::Plate_Area candidates[lpr::kMaxCandidates];
    for (auto _ : state) {
        // As above, n is the capacity of candidates going in and the count found coming out.
        int32_t n = lpr::kMaxCandidates;
        lpr::LocatePlates(kMinPlateWidth, kMaxPlateWidth, candidates, &n, &region,
                          &engine.settings());
        benchmark::DoNotOptimize(n);
        state.counters["candidates"] = n;
    }
    SetPixels(state);
}

// 1155 x 866 is one megapixel at 4:3.
BENCHMARK(BM_GreyImageWithEdgeMap)
    ->Args({1155, 866})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);
// 2999 x 2999: the largest picture the engine takes, its worst case.
BENCHMARK(BM_EdgeMap)
    ->Args({1155, 866})
    ->Args({1920, 1080})
    ->Args({2999, 2999})
    ->Unit(benchmark::kMillisecond);
// The third argument is the pass, 0 or 1, at each size.
BENCHMARK(BM_Components)
    ->Args({1155, 866, 0})
    ->Args({1155, 866, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locator)
    ->Args({1155, 866, 0})
    ->Args({1155, 866, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
