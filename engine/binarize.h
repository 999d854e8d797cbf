// Two-level images of a plate crop: 1 for character pixels, 0 for the plate background.
// Characters are taken as lighter than the plate; crops of dark-on-light plates are inverted
// first. One global (Otsu) or a local adaptive threshold, chosen per attempt, and the
// clearing of horizontal runs too long to belong to a character.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr {

// Window radius of the local threshold (11 x 11).
constexpr int32_t kLocalThresholdRadius = 5;

// What one binarisation attempt does to a crop.
struct Binarize_Method {
    bool invert;
    bool otsu; // else the local threshold
};

// The method of attempt k for a candidate of the given plate colour class.
Binarize_Method BinarizeMethodFor(int32_t colourClass, int32_t attempt);

// Binarisation attempts candidate recognition makes for a candidate of the given plate
// colour class: each of its methods once (4 when the colour is undetermined, else 2).
int32_t BinarizeAttempts(int32_t colourClass);

// Writes the current candidate's two-level image (pipeline crop two-level buffer) from its
// grey crop, which it may invert in place. Returns 0, or -1 when the arena refuses scratch.
int32_t BinarizePlate(int32_t attempt, Engine_Settings *settings);

// Every byte p becomes 255 - p.
void InvertGrey(uint8_t *image, int32_t width, int32_t height);

// Otsu's threshold (1..254) over the inner part of the image, in single precision.
int32_t OtsuThreshold(const uint8_t *image, int32_t width, int32_t height);

// out = 0 where the grey value is below threshold, 1 elsewhere.
void BinarizeFixed(const uint8_t *image, int32_t width, int32_t height, int32_t threshold,
                   uint8_t *out);

// out = 1 where a pixel is clearly brighter than its (2 radius + 1)^2 neighbourhood.
// Returns 0, or -1 (out cleared) when the arena refuses the integral images.
int32_t BinarizeLocal(const uint8_t *image, int32_t width, int32_t height, int32_t radius,
                      uint8_t *out, Work_Arena *arena);

// Run limit of RemoveLongRuns for a crop width.
int32_t LongRunLimit(int32_t width, bool twoRow);

// Copies the two-level image into cleaned and clears, in the copy, horizontal runs (taken
// over three rows) longer than the limit, in their row and one neighbouring row.
void RemoveLongRunsIn(const uint8_t *twoLevel, uint8_t *cleaned, int32_t width, int32_t height,
                      bool twoRow);

// The clearing of RemoveLongRunsIn alone: runs found in twoLevel are cleared in cleaned.
void ClearLongRuns(const uint8_t *twoLevel, uint8_t *cleaned, int32_t width, int32_t height,
                   bool twoRow);

// RemoveLongRunsIn on the pipeline's crop two-level and cleaned buffers.
void RemoveLongRuns(Engine_Settings *settings, bool twoRow);

} // namespace lpr
