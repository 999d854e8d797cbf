// Brings one character crop to the 16 x 32 image the features are computed on: resampled
// to about 32 pixels, inverted, contrast-stretched, then resampled to 16 x 32.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// Largest prescaled crop: sides below 64 (or 29 after upscaling) fit 4096 bytes.
constexpr int32_t kPrescaleCapacity = 4096;

// Upscale factor (2..4), 1 for a copy, or -k for a box average over k x k, chosen by the
// crop's larger side.
int32_t PrescaleFactor(int32_t w, int32_t h);

// Resamples the w x h crop into out (kPrescaleCapacity bytes), inverts and stretches it,
// scales box (left, top, right, bottom) to it and reports its size. w and h at least 1.
// Returns 0, or -1 when the arena refuses its scratch.
int32_t PrescaleChar(const uint8_t *crop, int32_t w, int32_t h, int16_t box[4], uint8_t *out,
                     int32_t *out_w, int32_t *out_h, Work_Arena *arena);

// Bilinear upscale by factor f to ((w - 1) f + 1) x ((h - 1) f + 1); f = 1 copies.
void UpscaleBilinear(const uint8_t *src, int32_t w, int32_t h, uint8_t *dst, int32_t factor);

// Box average over k x k blocks to (w / k) x (h / k).
void DownscaleBoxAverage(const uint8_t *src, int32_t w, int32_t h, uint8_t *dst, int32_t factor);

// Stretches the grey levels between the darkest and the brightest tenth over 0..255 in
// place. w h at most 65535 pixels. Returns 0, or -1 when the arena refuses its scratch.
int32_t StretchContrast(uint8_t *image, int32_t w, int32_t h, Work_Arena *arena);

// Resamples src so that box becomes 16 x 32 and moves box with it. dst must hold the output,
// whose size is reported: 16 x 32 whenever box covers the whole image.
void NormaliseCharImage(const uint8_t *src, int32_t w, int32_t h, int16_t box[4], uint8_t *dst,
                        int32_t *out_w, int32_t *out_h);

} // namespace lpr
