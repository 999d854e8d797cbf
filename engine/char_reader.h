// Reads the characters of one plate: each box is cut out of the grey crop, prescaled,
// normalised to 16 x 32, turned into features and classified within the classes its
// position type allows.
#pragma once

#include <cstdint>

#include "engine/char_classifier.h"
#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Reads count characters. boxes are x, y, w, h in the image; pattern holds one position type
// code or fixed character per box. codes and candidates receive count records (the caller
// clears the candidates). Returns 0, or -1 when the arena refused scratch (the characters
// not read then have confidence 0).
int32_t RecognizeCharString(const uint8_t *image, int32_t width, int32_t height,
                            const uint16_t (*boxes)[4], const char *pattern, Char_Code *codes,
                            Char_Candidates *candidates, int32_t count, Work_Arena *arena,
                            const Char_Model &model = EmbeddedCharModel());

// Classifies one character crop (w x h, both at least 1) over the classes first..last. box
// (left, top, right, bottom) covers the crop and follows its rescaling. ranking receives
// last - first + 1 records. Returns 0, or -1 when the arena refused scratch.
int32_t RecognizeChar(const uint8_t *crop, int32_t w, int32_t h, int32_t first, int32_t last,
                      int16_t box[4], Char_Rank *ranking, Work_Arena *arena,
                      const Char_Model &model = EmbeddedCharModel());

// The part of RecognizeChar before the classifier: prescale, normalise to 16 x 32 and the
// 512 features, exactly as a plate's characters reach the classifier. Tools that train or
// evaluate the tables use it. Returns 0, or -1 when the arena refused scratch.
int32_t PrepareCharFeatures(const uint8_t *crop, int32_t w, int32_t h, int16_t box[4],
                            uint8_t *features, Work_Arena *arena);

// Bytes CutCharCrop writes for box (x, y, w, h) in a width x height image.
int32_t CharCropBytes(const uint16_t box[4], int32_t width, int32_t height);

// Cuts box (x, y, w, h) out of the image, clamped to it and at least 1 x 1, into out (which
// holds at least the clamped size); reports the clamped size. An empty image gives one
// pixel of 0.
void CutCharCrop(const uint8_t *image, int32_t width, int32_t height, const uint16_t box[4],
                 uint8_t *out, int32_t *crop_w, int32_t *crop_h);

} // namespace lpr
