// Fuzz target: the recognise call on images built from the fuzzer's bytes.
//
// Input: byte 0 and 1 the width (little-endian, modulo 720), bytes 2 and 3 the height
// (modulo 560), byte 4 the pixel format (its low 7 bits v modulo 3), the run mode (v / 3,
// modulo 3), the field mode (v / 9, modulo 2: the image holds one video field, searched
// with a row step of 2) and whether a search region follows (its high bit), then, when it
// does, four 16-bit region words; the rest is the pixel data, repeated to fill the image
// (zeros when there is none). The video modes read a sequence of four frames: the pixel
// data moved along by a few bytes per frame, the third frame 8 pixels narrower and 8 rows
// shorter (a size change mid-sequence). Sizes stay small so that each run is quick; the
// refusals of tiny images and of regions outside the image are reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/lpr.h"

namespace {

constexpr int32_t kMaxFuzzWidth = 720;
constexpr int32_t kMaxFuzzHeight = 560;
constexpr int32_t kMaxPlates = 4;

LPR_Handle *EngineFor(int32_t fieldMode, int32_t pixelFormat, int32_t runMode) {
    static LPR_Handle *engines[2][3][3] = {};
    LPR_Handle *&engine = engines[fieldMode][runMode][pixelFormat];
    if (engine == nullptr) {
        // The phone's configuration in each field mode, pixel format and run mode, video
        // frames of the largest fuzzed size; 京 as the default province.
        LPR_Config config{fieldMode,     runMode,        pixelFormat,           kMaxPlates, 70, 400,
                          kMaxFuzzWidth, kMaxFuzzHeight, {'\xBE', '\xA9', 0, 0}};
        engine = LPR_CreateEngine(&config);
    }
    return engine;
}

size_t FrameBytes(int32_t pixelFormat, int32_t width, int32_t height) {
    return pixelFormat == 2 ? static_cast<size_t>(width) * height + 2 * (width / 2) * height
                            : static_cast<size_t>(width) * height * 3;
}

// The pixel data from offset on, repeated to fill the frame (zeros when there is none).
std::vector<uint8_t> FillFrame(const uint8_t *data, size_t available, size_t offset, size_t bytes) {
    std::vector<uint8_t> pixels(bytes == 0 ? 1 : bytes, 0);
    for (size_t i = 0; available > 0 && i < bytes; ++i)
        pixels[i] = data[(i + offset) % available];
    return pixels;
}

void CheckResults(const LPR_Result *results, int32_t n, int32_t width, int32_t height) {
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
    const int32_t runMode = (data[4] & 0x7F) / 3 % 3;
    const int32_t fieldMode = (data[4] & 0x7F) / 9 % 2;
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

    LPR_Handle *engine = EngineFor(fieldMode, pixelFormat, runMode);
    if (engine == nullptr)
        __builtin_trap();

    const int32_t frames = runMode == 0 ? 1 : 4;
    for (int32_t k = 0; k < frames; ++k) {
        const bool smaller = k == 2 && width > 8 && height > 8;
        const int32_t w = smaller ? width - 8 : width;
        const int32_t h = smaller ? height - 8 : height;
        const size_t bytes = FrameBytes(pixelFormat, w, h);
        // Exactly the frame's bytes: the sanitizers see any read past them.
        const std::vector<uint8_t> frame =
            FillFrame(data + at, size - at, static_cast<size_t>(k) * 7, bytes);
        LPR_Result results[kMaxPlates];
        std::memset(results, 0, sizeof(results));
        std::vector<uint8_t> reported(FrameBytes(pixelFormat, w, h) + 1);
        results[0].frameBuffer = reported.data();
        const int32_t n =
            LPR_RecognizeImage(frame.data(), w, h, results, withRegion ? region : nullptr, engine);
        // A voted result belongs to the frame its vehicle was first seen in, which may be
        // of the sequence's larger size.
        CheckResults(results, n, runMode == 2 ? width : w, runMode == 2 ? height : h);
    }
    return 0;
}
