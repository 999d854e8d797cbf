// The whole recognise call with the phone's configuration on the pictures that make it
// slowest: uniform noise, salt-and-pepper noise and a tall strip (the field mode halves
// plate heights, so a strip holds the most candidates that stand beside each other), in
// both field modes and the three run modes. One core; the engine has no threads.
//
//   taskset -c 2 build/bench/engine_worst/engine_worst_bench --benchmark_repetitions=5
//       [--benchmark_filter=uniform/1920x1080]
//
// The run modes 1 and 2 get two pictures of the same kind in turn, so that every call of
// the motion mode finds the whole frame changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/engine_worst/worst_case_images.h"
#include "engine/lpr.h"

namespace {

using kestrune::bench::Rgb_Picture;

enum Picture_Kind { kUniform, kSaltAndPepper, kNoisyPhoto };

// Every pixel black or white: the densest salt and pepper, the slowest.
constexpr int32_t kSaltPercent = 100;
constexpr double kPhotoNoise = 30.0;

const Rgb_Picture &Picture(Picture_Kind kind, int32_t width, int32_t height, uint32_t seed) {
    static std::map<std::tuple<Picture_Kind, int32_t, int32_t, uint32_t>, Rgb_Picture> made;
    const auto key = std::make_tuple(kind, width, height, seed);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    Rgb_Picture p;
    if (kind == kUniform)
        p = kestrune::bench::UniformNoise(width, height, seed);
    else if (kind == kSaltAndPepper)
        p = kestrune::bench::SaltAndPepper(width, height, kSaltPercent, seed);
    else
        p = kestrune::bench::PhotoWithGaussianNoise(
            kestrune::bench::SharedDataFolder() + "/scenes/general/009.jpg", kPhotoNoise, seed);
    return made.emplace(key, std::move(p)).first->second;
}

struct Engine_Deleter {
    void operator()(LPR_Handle *h) const { LPR_FreeEngine(h); }
};

struct Worst_Case {
    Picture_Kind kind;
    int32_t width;
    int32_t height;
    int32_t fieldMode;
    int32_t runMode;
};

void RecognizeWorstCase(benchmark::State &state, Worst_Case wc) {
    const Rgb_Picture *pictures[2] = {&Picture(wc.kind, wc.width, wc.height, 1),
                                      &Picture(wc.kind, wc.width, wc.height, 2)};
    const int32_t width = pictures[0]->width;
    const int32_t height = pictures[0]->height;
    if (width == 0) {
        state.SkipWithError("the photo could not be read");
        return;
    }
    const LPR_Config config =
        kestrune::bench::PhoneConfigWith(wc.fieldMode, wc.runMode, width, height);
    std::unique_ptr<LPR_Handle, Engine_Deleter> engine(LPR_CreateEngine(&config));
    if (!engine) {
        state.SkipWithError("the engine could not be created");
        return;
    }
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
    LPR_Result results[4] = {};
    for (LPR_Result &r : results)
        r.frameBuffer = frame.data();
    int32_t call = 0;
    int32_t plates = 0;
    for (auto _ : state) {
        const Rgb_Picture &p = *pictures[wc.runMode == 0 ? 0 : call % 2];
        plates = LPR_RecognizeImage(p.rgb.data(), width, height, results, nullptr, engine.get());
        benchmark::DoNotOptimize(results);
        ++call;
    }
    state.counters["plates"] = plates;
}

double Max(const std::vector<double> &v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

void Register(const std::string &name, Worst_Case wc) {
    benchmark::RegisterBenchmark(("Recognize/" + name + "/field:" + std::to_string(wc.fieldMode) +
                                  "/run:" + std::to_string(wc.runMode))
                                     .c_str(),
                                 RecognizeWorstCase, wc)
        ->ComputeStatistics("max", Max)
        ->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
    const std::pair<Picture_Kind, const char *> kinds[] = {{kUniform, "uniform"},
                                                           {kSaltAndPepper, "salt-and-pepper"}};
    const std::pair<int32_t, int32_t> sizes[] = {{1280, 720},
                                                 {1920, 1080},
                                                 {2999, 2999},
                                                 // Tall strips, where every candidate
                                                 // stands beside every other.
                                                 {300, 1080},
                                                 {300, 2999}};
    for (const auto &[kind, kindName] : kinds) {
        for (const auto &[w, h] : sizes) {
            for (int32_t field = 0; field < 2; ++field) {
                for (int32_t run = 0; run < 3; ++run) {
                    Register(std::string(kindName) + "/" + std::to_string(w) + "x" +
                                 std::to_string(h),
                             Worst_Case{kind, w, h, field, run});
                }
            }
        }
    }
    // A street photo with Gaussian noise added (its own size, 1632x1224).
    for (int32_t field = 0; field < 2; ++field)
        Register("noisy-photo", Worst_Case{kNoisyPhoto, 0, 0, field, 0});
    return true;
}();

} // namespace
