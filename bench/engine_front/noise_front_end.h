// Random noise, the locator's worst case, with the engine's front end run over it: the grey
// image and both bit images, ready for the locator's steps.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/engine_probe/front_end_probe.h"

namespace kestrune::bench {

constexpr int32_t kNoiseMinPlateWidth = 70;
constexpr int32_t kNoiseMaxPlateWidth = 200; // the full-size search of the phone's configuration

struct Noise_Front_End {
    std::vector<uint8_t> pixels;
    lpr::probe::Front_End engine{kNoiseMinPlateWidth, kNoiseMaxPlateWidth};
    lpr::VX_RECT region;

    // rowStep 2: field mode, half heights and double gaps.
    Noise_Front_End(int32_t width, int32_t height, int32_t rowStep = 1)
        : pixels(static_cast<size_t>(width) * height * 3), region{0, 0, width, height} {
        std::mt19937 random(7);
        for (uint8_t &byte : pixels)
            byte = static_cast<uint8_t>(random());
        engine.settings().rowStep = rowStep;
        engine.MakeGrey(pixels.data(), width, height, 1);
        engine.BuildEdges(region);
    }
};

} // namespace kestrune::bench
