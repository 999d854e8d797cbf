/*
 * Resamples one character crop in two passes, with a contrast stretch between them. PrescaleChar
 * picks a factor from the crop's larger side and enlarges, shrinks or copies the crop to about 32
 * pixels. It then inverts the image, rescales the character box to match and stretches the grey
 * levels. NormaliseCharImage then resamples that image so the box becomes 16 x 32. Both resamplers
 * share Bilinear, and scale ratios and sample positions use 16.16 fixed point.
 */
#include "engine/char_prescale.h"

#include "engine/char_model.h"

#include <cstring>

#include "engine/binarize.h"
#include "engine/char_features.h"

namespace lpr {

namespace {

// Bilinear sample between rows iy, iy1 and columns ix, ix1: 16-bit vertical weight, 8-bit
// horizontal weight.
inline uint8_t Bilinear(const uint8_t *src, int32_t w, int32_t iy, int32_t iy1, int32_t wy,
                        int32_t ix, int32_t ix1, int32_t wx) {
    // a and b are the top and bottom of the left column, c and d those of the right. Each column
    // is interpolated vertically in 16.16, then the two are blended with the 8-bit horizontal
    // weight and the result is truncated to a pixel.
    const int32_t a = src[iy * w + ix];
    const int32_t b = src[iy1 * w + ix];
    const int32_t c = src[iy * w + ix1];
    const int32_t d = src[iy1 * w + ix1];
    const int64_t left =
        static_cast<int64_t>(a) * kPrescaleOne + static_cast<int64_t>(wy) * (b - a);
    const int64_t right =
        static_cast<int64_t>(c) * kPrescaleOne + static_cast<int64_t>(wy) * (d - c);
    return static_cast<uint8_t>((left + (((right - left) * wx) >> 8)) >> kPrescaleShift);
}

inline int16_t ScaleCoordinate(int32_t v, int64_t scale) {
    return static_cast<int16_t>((v * scale + kPrescaleHalf) >> kPrescaleShift);
}

} // namespace

// Examples by the larger side m: 5 gives 4, 9 gives 3, 12 gives 2, 16 to 63 give 1, 70 gives -2
// and 100 gives -3.
int32_t PrescaleFactor(int32_t w, int32_t h) {
    const int32_t m = w > h ? w : h;
    if (m < 8) {
        return 4;
    }
    if (m < 10) {
        return 3;
    }
    if (m < 16) {
        return 2;
    }
    const int32_t k = m / 32;
    return k >= 2 ? -k : 1;
}

int32_t PrescaleChar(const uint8_t *crop, int32_t w, int32_t h, int16_t box[4], uint8_t *out,
                     int32_t *out_w, int32_t *out_h, Work_Arena *arena) {
    const int32_t factor = PrescaleFactor(w, h);
    int32_t w1 = w;
    int32_t h1 = h;
    if (factor > 1) {
        UpscaleBilinear(crop, w, h, out, factor);
        // Upscaling keeps both end pixels, so n pixels become (n - 1) f + 1; a 12 x 6 crop with
        // factor 2 becomes 23 x 11.
        w1 = (w - 1) * factor + 1;
        h1 = (h - 1) * factor + 1;
    } else if (factor < 0) {
        DownscaleBoxAverage(crop, w, h, out, -factor);
        w1 = w / -factor;
        h1 = h / -factor;
    } else {
        std::memcpy(out, crop, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    }
    InvertGrey(out, w1, h1);
    // New size over old size in 16.16 keeps the box on the same character. For 12 to 23 pixels the
    // ratio is 125610, and box edge 12 becomes (1507320 + 32768) >> 16 = 23.
    const int64_t sx = (static_cast<int64_t>(w1) * kPrescaleOne) / w;
    const int64_t sy = (static_cast<int64_t>(h1) * kPrescaleOne) / h;
    box[0] = ScaleCoordinate(box[0], sx);
    box[2] = ScaleCoordinate(box[2], sx);
    box[1] = ScaleCoordinate(box[1], sy);
    box[3] = ScaleCoordinate(box[3], sy);
    *out_w = w1;
    *out_h = h1;
    return StretchContrast(out, w1, h1, arena);
}

void UpscaleBilinear(const uint8_t *src, int32_t w, int32_t h, uint8_t *dst, int32_t factor) {
    if (factor == 1) {
        std::memcpy(dst, src, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        return;
    }
    // One source pixel divided by the factor in 16.16; with factor 2 it is 32768, so odd output
    // rows and columns fall halfway between source pixels.
    const int32_t step = kPrescaleOne / factor;
    const int32_t outW = (w - 1) * factor + 1;
    const int32_t outH = (h - 1) * factor + 1;
    for (int32_t y = 0; y < outH; ++y) {
        const int32_t fy = y * step;
        const int32_t iy = fy >> kPrescaleShift;
        const int32_t wy = fy & 65535;
        // On the last source row and column the neighbour is clamped to the pixel itself, so
        // sampling never reads past the crop.
        const int32_t iy1 = iy + 1 < h ? iy + 1 : iy;
        for (int32_t x = 0; x < outW; ++x) {
            const int32_t fx = x * step;
            const int32_t ix = fx >> kPrescaleShift;
            const int32_t ix1 = ix + 1 < w ? ix + 1 : w - 1;
            const int32_t wx = (fx >> 8) & 255;
            dst[y * outW + x] = Bilinear(src, w, iy, iy1, wy, ix, ix1, wx);
        }
    }
}

void DownscaleBoxAverage(const uint8_t *src, int32_t w, int32_t h, uint8_t *dst, int32_t factor) {
    const int32_t k = factor;
    const int32_t outW = w / k;
    const int32_t outH = h / k;
    for (int32_t r = 0; r < outH; ++r) {
        for (int32_t c = 0; c < outW; ++c) {
            const uint8_t *block = src + (r * k) * w + c * k;
            // Blocks whose last row or column is the image's second-to-last or later are not
            // averaged; they take their top-left pixel.
            if (r * k + k >= h - 1 || c * k + k >= w - 1) {
                dst[r * outW + c] = block[0];
                continue;
            }
            int32_t sum = 0;
            for (int32_t y = 0; y < k; ++y) {
                for (int32_t x = 0; x < k; ++x) {
                    sum += block[y * w + x];
                }
            }
            dst[r * outW + c] = static_cast<uint8_t>(sum / (k * k));
        }
    }
}

int32_t StretchContrast(uint8_t *image, int32_t w, int32_t h, Work_Arena *arena) {
    // 256 uint16 counts in 512 bytes; the header's limit of 65535 pixels keeps every count from
    // wrapping.
    auto *histogram = static_cast<uint16_t *>(ArenaAllocA(512, arena));
    if (histogram == nullptr) {
        return -1;
    }
    std::memset(histogram, 0, 512);
    const int32_t n = w * h;
    for (int32_t i = 0; i < n; ++i) {
        ++histogram[image[i]];
    }
    // lo is the first level where the running count from 0 exceeds a tenth of the pixels, or 254
    // if none below 254 does. hi is searched the same way from 255 down, only above lo + 1, and
    // otherwise stays lo + 1. So hi - lo is at least 1 and never divides by zero.
    const int32_t limit = n / 10;
    int32_t lo = 254;
    int32_t sum = 0;
    for (int32_t bin = 0; bin <= 253; ++bin) {
        sum += histogram[bin];
        if (sum > limit) {
            lo = bin;
            break;
        }
    }
    int32_t hi = lo + 1;
    sum = 0;
    for (int32_t bin = 255; bin > lo + 1; --bin) {
        sum += histogram[bin];
        if (sum > limit) {
            hi = bin;
            break;
        }
    }
    // Reuse the histogram block as the 256-entry mapping.
    uint8_t *mapping = reinterpret_cast<uint8_t *>(histogram);
    // Example: lo = 40 and hi = 200 give slope 6684672. Level 120 maps to (6684672 * 80) >> 22 =
    // 127; levels up to 40 map to 0 and levels from 200 up to 255.
    const int64_t slope = 1069547520 / (hi - lo); // 255 * 2^22 / (hi - lo)
    for (int32_t p = 0; p < 256; ++p) {
        int64_t value = 0;
        if (p >= hi) {
            value = 255;
        } else if (p > lo) {
            value = (slope * (p - lo)) >> 22;
            if (value > 255) {
                value = 255;
            }
        }
        mapping[p] = static_cast<uint8_t>(value);
    }
    for (int32_t i = 0; i < n; ++i) {
        image[i] = mapping[image[i]];
    }
    ArenaReleaseA(histogram, arena);
    return 0;
}

void NormaliseCharImage(const uint8_t *src, int32_t w, int32_t h, int16_t box[4], uint8_t *dst,
                        int32_t *out_w, int32_t *out_h) {
    // A box width or height of 1 or less counts as 1, so the divisions below never divide by zero.
    const int32_t bw = box[2] - box[0] > 1 ? box[2] - box[0] : 1;
    const int32_t bh = box[3] - box[1] > 1 ? box[3] - box[1] : 1;
    const int64_t sx = 1048576 / bw; // 16 in 16.16 over the box width
    const int64_t sy = 2097152 / bh; // 32 in 16.16 over the box height
    // The whole image is scaled by the box's ratios. When the box spans a 23 x 46 image, sx = sy =
    // 45590, w2 = (23 * 45590 + 32768) >> 16 = 16 and h2 = 32.
    const int32_t w2 = static_cast<int32_t>((w * sx + kPrescaleHalf) >> kPrescaleShift);
    const int32_t h2 = static_cast<int32_t>((h * sy + kPrescaleHalf) >> kPrescaleShift);
    // Steps map back from output to source in 16.16, 94208 in the example above. When w2 or h2 is
    // 0 the loops below never run.
    const int64_t stepX = w2 > 0 ? (static_cast<int64_t>(w) * kPrescaleOne) / w2 : 0;
    const int64_t stepY = h2 > 0 ? (static_cast<int64_t>(h) * kPrescaleOne) / h2 : 0;
    // Sample positions stop 1.1 pixels before the far edge so the neighbour exists; they
    // are also kept at 0 or above, and the neighbour inside, for crops 1 pixel across.
    const int64_t limitX = static_cast<int64_t>(w) * kPrescaleOne - 72090;
    const int64_t limitY = static_cast<int64_t>(h) * kPrescaleOne - 72090;
    for (int32_t y = 0; y < h2; ++y) {
        int64_t fy = y * stepY;
        if (fy > limitY) {
            fy = limitY;
        }
        if (fy < 0) {
            fy = 0;
        }
        const int32_t iy = static_cast<int32_t>(fy >> kPrescaleShift);
        const int32_t iy1 = iy + 1 < h ? iy + 1 : h - 1;
        const int32_t wy = static_cast<int32_t>(fy & 65535);
        for (int32_t x = 0; x < w2; ++x) {
            int64_t fx = x * stepX;
            if (fx > limitX) {
                fx = limitX;
            }
            if (fx < 0) {
                fx = 0;
            }
            const int32_t ix = static_cast<int32_t>(fx >> kPrescaleShift);
            const int32_t ix1 = ix + 1 < w ? ix + 1 : w - 1;
            const int32_t wx = static_cast<int32_t>((fx >> 8) & 255);
            dst[y * w2 + x] = Bilinear(src, w, iy, iy1, wy, ix, ix1, wx);
        }
    }
    // Only the box's top-left corner is rescaled; its far corner is set from the fixed character
    // size, so rounding cannot change the box's size.
    const int16_t left = static_cast<int16_t>((box[0] * sx + kPrescaleHalf) >> kPrescaleShift);
    const int16_t top = static_cast<int16_t>((box[1] * sy + kPrescaleHalf) >> kPrescaleShift);
    box[0] = left;
    box[1] = top;
    box[2] = static_cast<int16_t>(left + kCharImageWidth);
    box[3] = static_cast<int16_t>(top + kCharImageHeight);
    *out_w = w2;
    *out_h = h2;
}

} // namespace lpr
