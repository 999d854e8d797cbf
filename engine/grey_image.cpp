#include "engine/grey_image.h"

#include <cstring>

namespace lpr {
namespace {

// Step and red byte are constants of the loop; sixteen pixels a round (eight cost more
// instructions, 32 far more), each read at a fixed offset from one pointer, so that a pixel
// costs its two loads, the sum and the store.
template <int32_t Scale, int32_t RedByte>
void FillFromPacked(const Pipeline_State &p, uint8_t *grey, int32_t greyWidth, int32_t greyHeight) {
    constexpr int32_t kStep = 3 * Scale;
    constexpr int32_t kRound = 16;
    for (int32_t y = 0; y < greyHeight; ++y) {
        const uint8_t *px = p.sourcePixels + int64_t{Scale} * y * p.sourceStride;
        uint8_t *out = grey + int64_t{y} * greyWidth;
        uint8_t *const end = out + greyWidth;
        for (; end - out >= kRound; out += kRound, px += kRound * kStep) {
            for (int32_t i = 0; i < kRound; ++i)
                out[i] = static_cast<uint8_t>((px[kStep * i + RedByte] + px[kStep * i + 1]) >> 1);
        }
        for (; out < end; ++out, px += kStep)
            *out = static_cast<uint8_t>((px[RedByte] + px[1]) >> 1);
    }
}

void FillFromLuma(const Pipeline_State &p, int32_t scale, uint8_t *grey, int32_t greyWidth,
                  int32_t greyHeight) {
    for (int32_t y = 0; y < greyHeight; ++y) {
        const uint8_t *row = p.sourcePixels + int64_t{scale} * y * p.sourceWidth;
        uint8_t *out = grey + int64_t{y} * greyWidth;
        if (scale == 1) {
            std::memcpy(out, row, static_cast<size_t>(greyWidth));
        } else {
            for (int32_t x = 0; x < greyWidth; ++x)
                out[x] = row[2 * x];
        }
    }
}

} // namespace

void FillGreyImage(const Pipeline_State &pipeline, uint8_t pixelLayout, int32_t scale,
                   uint8_t *grey, int32_t greyWidth, int32_t greyHeight) {
    if (pixelLayout == kPixelLayoutYUV) {
        FillFromLuma(pipeline, scale, grey, greyWidth, greyHeight);
    } else if (pixelLayout == kPixelLayoutBGR) {
        if (scale == 1) {
            FillFromPacked<1, 2>(pipeline, grey, greyWidth, greyHeight);
        } else {
            FillFromPacked<2, 2>(pipeline, grey, greyWidth, greyHeight);
        }
    } else if (scale == 1) {
        FillFromPacked<1, 0>(pipeline, grey, greyWidth, greyHeight);
    } else {
        FillFromPacked<2, 0>(pipeline, grey, greyWidth, greyHeight);
    }
}

} // namespace lpr
