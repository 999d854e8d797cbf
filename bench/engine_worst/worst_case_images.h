// The pictures that make the recognise call slowest: noise, which the edge map turns into
// tens of thousands of small components, and a street photo with noise added. Every
// picture is made from a fixed seed, so two builds see the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lpr.h"

namespace kestrune::bench {

struct Rgb_Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb; // packed R, G, B, rows top-down
};

// Every byte drawn uniformly.
Rgb_Picture UniformNoise(int32_t width, int32_t height, uint32_t seed);

// A mid-grey picture in which each pixel turns black or white with the given chance in
// percent (half each).
Rgb_Picture SaltAndPepper(int32_t width, int32_t height, int32_t percent, uint32_t seed);

// A street photo of the shared data with Gaussian noise of the given deviation added to
// every byte; an empty picture when the photo cannot be read.
Rgb_Picture PhotoWithGaussianNoise(const std::string &path, double deviation, uint32_t seed);

// The photo itself, packed; empty when it cannot be read.
Rgb_Picture ReadPhoto(const std::string &path);

// The folder of the shared data (KESTRUNE_SHARED_DATA in the environment, else the one
// the build was configured with).
std::string SharedDataFolder();

// The application's engine configuration with the given field and run modes; the video
// modes get frame buffers for pictures up to width x height.
LPR_Config PhoneConfigWith(int32_t fieldMode, int32_t runMode, int32_t width, int32_t height);

} // namespace kestrune::bench
