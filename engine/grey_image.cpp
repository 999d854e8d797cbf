#include "engine/grey_image.h"

#include <cstring>

namespace lpr {
namespace {

// Step and red byte are constants of the loop so that it vectorises.
template <int32_t Scale, int32_t RedByte>
void FillFromPacked(const Pipeline_State &p, uint8_t *grey, int32_t greyWidth, int32_t greyHeight) {
    constexpr int32_t kStep = 3 * Scale;
    for (int32_t y = 0; y < greyHeight; ++y) {
        const uint8_t *row = p.sourcePixels + int64_t{Scale} * y * p.sourceStride;
        uint8_t *out = grey + int64_t{y} * greyWidth;
        for (int32_t x = 0; x < greyWidth; ++x) {
            const uint8_t *px = row + kStep * x;
            out[x] = static_cast<uint8_t>((px[RedByte] + px[1]) >> 1);
        }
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
