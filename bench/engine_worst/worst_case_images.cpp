/*
 * Builds the deterministic test pictures and the engine configuration that the worst-case
 * benchmark runs with. Each noise picture starts as a zero-filled buffer of width*height*3 bytes
 * and is filled from a std::mt19937 seeded by the caller, so equal seeds give equal pixels. The
 * noisy photo is read from its file first, and then each byte is perturbed.
 */
#include "bench/engine_worst/worst_case_images.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/packed_rgb_image.h"
#include "tools/lpr-read/plate_reading.h"

namespace kestrune::bench {
namespace {

Rgb_Picture Blank(int32_t width, int32_t height) {
    Rgb_Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<size_t>(width) * height * 3);
    return p;
}

// A uniform number in [0, 1) from the generator's raw words, the same on every library.
double Uniform(std::mt19937 &random) {
    // mt19937 returns 32-bit words, so dividing by 2^32 keeps the result below 1. The added 0.5
    // also keeps it above 0, which the logarithm in the Box-Muller step needs.
    return (static_cast<double>(random()) + 0.5) / 4294967296.0;
}

} // namespace

Rgb_Picture UniformNoise(int32_t width, int32_t height, uint32_t seed) {
    Rgb_Picture p = Blank(width, height);
    std::mt19937 random(seed);
    for (uint8_t &byte : p.rgb)
        byte = static_cast<uint8_t>(random());
    return p;
}

Rgb_Picture SaltAndPepper(int32_t width, int32_t height, int32_t percent, uint32_t seed) {
    Rgb_Picture p = Blank(width, height);
    std::mt19937 random(seed);
    for (size_t k = 0; k < p.rgb.size(); k += 3) {
        // With percent 100, a draw below 100 gives black and every other draw gives white, so no
        // pixel stays grey. With percent 10, 10 of the 200 draws give black, 10 give white and the
        // rest keep 128.
        const uint32_t draw = random() % 200;
        uint8_t value = 128;
        if (draw < static_cast<uint32_t>(percent))
            value = 0;
        else if (draw < static_cast<uint32_t>(2 * percent))
            value = 255;
        // There is one draw per pixel, written to all three channels, so the noise is grey.
        p.rgb[k] = p.rgb[k + 1] = p.rgb[k + 2] = value;
    }
    return p;
}

Rgb_Picture ReadPhoto(const std::string &path) {
    const PackedRgbImage packed = packRgbImage(QImage(QString::fromStdString(path)));
    Rgb_Picture p;
    if (packed.isNull())
        return p;
    p.width = packed.width;
    p.height = packed.height;
    p.rgb.assign(packed.pixels(), packed.pixels() + packed.rows.size());
    return p;
}

Rgb_Picture PhotoWithGaussianNoise(const std::string &path, double deviation, uint32_t seed) {
    Rgb_Picture p = ReadPhoto(path);
    std::mt19937 random(seed);
    for (uint8_t &byte : p.rgb) {
        // Box-Muller on the generator's raw words.
        const double u = Uniform(random);
        const double v = Uniform(random);
        const double normal = std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
        const double value = std::round(byte + deviation * normal);
        byte = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
    }
    return p;
}

std::string SharedDataFolder() {
    const char *env = std::getenv("KESTRUNE_SHARED_DATA");
    return env != nullptr ? env : KESTRUNE_SHARED_DATA;
}

LPR_Config PhoneConfigWith(int32_t fieldMode, int32_t runMode, int32_t width, int32_t height) {
    LPR_Config config = read::PhoneConfig();
    config.fieldMode = fieldMode;
    config.runMode = runMode;
    // Only the video run modes carry frame buffers, so only they are widened to fit the picture.
    // The result is never smaller than the phone's own frame size.
    if (runMode != 0) {
        config.frameWidth = std::max(config.frameWidth, width);
        config.frameHeight = std::max(config.frameHeight, height);
    }
    return config;
}

} // namespace kestrune::bench
