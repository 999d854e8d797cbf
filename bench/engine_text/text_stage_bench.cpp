// Speed of the character stage on one plate attempt: segmentation, layout fitting and the
// reading of a drawn seven-character plate, and the labelling and the local threshold of
// worst-case crops of noise.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/binarize.h"
#include "engine/char_segmentation.h"
#include "tests/engine_core/engine_fixture.h"

namespace {

// An engine whose pipeline reads a w x h crop of the given colour class.
struct CropBench {
    lpr::test::EngineFixture engine;
    lpr::Plate_Area candidate{};
    std::vector<uint8_t> grey, twoLevel, cleaned, work;

    CropBench(int32_t w, int32_t h, int32_t colourClass) {
        const auto size = static_cast<std::size_t>(w * h);
        grey.assign(size, 40);
        twoLevel.assign(size, 0);
        cleaned.assign(size, 0);
        work.assign(size, 0);
        candidate.right = w;
        candidate.bottom = h;
        candidate.colourClass = colourClass;
        lpr::AttachCandidateCrop(engine.settings.pipeline, &candidate,
                                 {grey.data(), twoLevel.data(), cleaned.data(), work.data()}, w, h);
    }

    int32_t read() {
        lpr::PlateRECT boxes[lpr::kMaxCharBoxes];
        int32_t count = lpr::kMaxCharBoxes;
        lpr::ExtractPlateChars(boxes, &count, 0, &engine.settings, 0, nullptr, 0);
        return count;
    }
};

// Seven bars with a cross stroke on the slots of layout 0, binarised once.
void DrawnPlate(benchmark::State &state) {
    CropBench bench(215, 68, lpr::kPlateColourBlue);
    for (const int32_t centre : {12, 40, 80, 108, 137, 165, 194})
        for (int32_t y = 10; y <= 56; ++y)
            for (int32_t x = centre - 11; x <= centre + 11; ++x)
                if (x - centre < -6 || x - centre > 6 || (y > 30 && y < 36))
                    bench.grey[static_cast<std::size_t>(y * 215 + x)] = 200;
    lpr::BinarizePlate(1, &bench.engine.settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.read());
}
BENCHMARK(DrawnPlate);

// The largest crop the stage reads, half its pixels set at random: many small blobs.
void NoiseCrop(benchmark::State &state) {
    CropBench bench(400, 100, lpr::kPlateColourUndetermined);
    std::mt19937 random(3);
    for (uint8_t &bit : bench.twoLevel)
        bit = static_cast<uint8_t>(random() & 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.read());
}
BENCHMARK(NoiseCrop);

// The local threshold of grey noise, about half of it above its window's mean: the largest
// crop the stage reads, and one a single field high, whose window shrinks to stay centred.
void NoiseCropLocalThreshold(benchmark::State &state) {
    const auto w = static_cast<int32_t>(state.range(0));
    const auto h = static_cast<int32_t>(state.range(1));
    CropBench bench(w, h, lpr::kPlateColourUndetermined);
    std::mt19937 random(5);
    for (uint8_t &value : bench.grey)
        value = static_cast<uint8_t>(random() & 0xFF);
    for (auto _ : state) {
        lpr::BinarizeLocal(bench.grey.data(), w, h, lpr::kLocalThresholdRadius,
                           bench.twoLevel.data(), &bench.engine.settings.arena);
        benchmark::DoNotOptimize(bench.twoLevel.data());
    }
}
BENCHMARK(NoiseCropLocalThreshold)->Args({400, 100})->Args({400, 11});

} // namespace
