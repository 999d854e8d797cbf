// Stroke-direction features of one normalised character image: four oriented filter maps,
// soft-thresholded and quantised, split into positive and negative parts, pooled into 8 x 8
// cells and square-root compressed into 512 bytes.
#pragma once

#include <array>
#include <cstdint>

#include "engine/context.h"

namespace lpr {

constexpr int32_t kCharImageWidth = 16;
constexpr int32_t kCharImageHeight = 32;
constexpr int32_t kCharImageSize = kCharImageWidth * kCharImageHeight;
constexpr int32_t kCharFeatureSize = 512;
constexpr int32_t kResponseMapCount = 4;
// Four maps of 32 rows x 16 columns, map m at element 512 m.
constexpr int32_t kResponseMapsSize = kResponseMapCount * kCharImageSize;

// Symmetric 20-tap kernels; tap k applies at offset k - 10.
extern const int16_t kStrokeKernel[20];          // A
extern const int16_t kNarrowSmoothingKernel[20]; // B
extern const int16_t kNarrowStrokeKernel[20];    // C
extern const int16_t kSmoothingKernel[20];       // D

// Normalised response index 0..60 (30 is zero) to a small signed value.
extern const int8_t kResponseQuantiser[61];

// Gaussian weights of a 4 x 4 pooling window.
extern const int32_t kPoolWeights[4][4];

// Entry v is the nearest integer to sqrt(v).
constexpr std::array<uint8_t, 256> MakeFeatureSqrtTable() {
    std::array<uint8_t, 256> table{};
    int root = 0;
    for (int v = 0; v < 256; ++v) {
        // floor(sqrt(v) + 0.5) is the largest r with (r - 0.5)^2 <= v, i.e. r^2 - r < v.
        while ((root + 1) * root < v) {
            ++root;
        }
        table[static_cast<std::size_t>(v)] = static_cast<uint8_t>(root);
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> kFeatureSqrtTable = MakeFeatureSqrtTable();

// Writes the 512 feature bytes of a 16 x 32 character (width 16, height 32; box is always
// 0, 0, 16, 32). Returns 0; -99 for another size; -1 when the arena refuses its scratch
// (the features are then all 0).
int32_t ExtractCharFeatures(const uint8_t *image, int32_t width, int32_t height,
                            const int16_t box[4], uint8_t *out, Work_Arena *arena);

// Fills the four response maps of the character, taken as repeating in both directions.
int32_t FilterCharImage(const uint8_t *image, int32_t width, int32_t height, const int16_t box[4],
                        int32_t *maps, Work_Arena *arena);

// Soft-thresholds and quantises the maps in place to values -17..18.
void NormaliseResponses(int32_t *maps);

// Pools the normalised maps into the 512 feature bytes.
int32_t QuantiseFeatures(const int32_t *maps, uint8_t *out, Work_Arena *arena);

// Adds the Gaussian pooling of one size x size plane into (size/2) x (size/2) cells.
void PoolResponses(const int32_t *input, int32_t *output, int32_t size);

} // namespace lpr
