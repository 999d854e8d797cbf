// Fuzz target: the recognise call on images built from the fuzzer's bytes.
//
// Input: byte 0 and 1 the width (little-endian, modulo 720), bytes 2 and 3 the height
// (modulo 560), byte 4 the pixel format (modulo 3) and whether a search region follows,
// then, when it does, four 16-bit region words; the rest is the pixel data, repeated to
// fill the image (zeros when there is none). Sizes stay small so that each run is quick;
// the refusals of tiny images and of regions outside the image are reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/lpr.h"

namespace {

constexpr int32_t kMaxFuzzWidth = 720;
constexpr int32_t kMaxFuzzHeight = 560;
constexpr int32_t kMaxPlates = 4;

LPR_Handle *EngineFor(int32_t pixelFormat) {
    static LPR_Handle *engines[3] = {nullptr, nullptr, nullptr};
    if (engines[pixelFormat] == nullptr) {
        // The phone's configuration in each pixel format; 京 as the default province.
        LPR_Config config{0,    0,    pixelFormat,           kMaxPlates, 70, 400,
                          2000, 2000, {'\xBE', '\xA9', 0, 0}};
        engines[pixelFormat] = LPR_CreateEngine(&config);
    }
    return engines[pixelFormat];
}

uint16_t Word(const uint8_t *data) {
    return static_cast<uint16_t>(data[0] | (data[1] << 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5)
        return 0;
    const int32_t width = Word(data) % kMaxFuzzWidth;
    const int32_t height = Word(data + 2) % kMaxFuzzHeight;
    const int32_t pixelFormat = (data[4] & 0x7F) % 3;
    const bool withRegion = (data[4] & 0x80) != 0;
    size_t at = 5;
    int32_t region[4] = {0, 0, width, height};
    if (withRegion) {
        if (size < at + 8)
            return 0;
        for (int i = 0; i < 4; ++i)
            region[i] = static_cast<int16_t>(Word(data + at + 2 * i));
        at += 8;
    }

    LPR_Handle *engine = EngineFor(pixelFormat);
    if (engine == nullptr)
        __builtin_trap();

    const size_t bytes = pixelFormat == 2
                             ? static_cast<size_t>(width) * height + 2 * (width / 2) * height
                             : static_cast<size_t>(width) * height * 3;
    std::vector<uint8_t> pixels(bytes == 0 ? 1 : bytes, 0);
    const size_t available = size - at;
    for (size_t i = 0; available > 0 && i < bytes; i += available)
        std::memcpy(&pixels[i], data + at, bytes - i < available ? bytes - i : available);

    LPR_Result results[kMaxPlates];
    std::memset(results, 0, sizeof(results));
    const int32_t n = LPR_RecognizeImage(pixels.data(), width, height, results,
                                         withRegion ? region : nullptr, engine);
    if (n < -1 || n > kMaxPlates)
        __builtin_trap();
    for (int32_t i = 0; i < n; ++i) {
        // Every text is terminated inside its field, every rectangle inside the image.
        if (std::memchr(results[i].text, 0, sizeof(results[i].text)) == nullptr)
            __builtin_trap();
        if (results[i].left < 0 || results[i].top < 0 || results[i].right >= width ||
            results[i].bottom >= height)
            __builtin_trap();
    }
    return 0;
}
