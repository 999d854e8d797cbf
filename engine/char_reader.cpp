/*
 * Turns box lists into character readings. RecognizeCharString cuts each box from the image with
 * CutCharCrop, in a block sized by CharCropBytes, and passes it to RecognizeChar. RecognizeChar
 * runs PrepareCharFeatures (prescale, normalise, extract), then the classifier over the class
 * range of the position's pattern character. Scratch comes from the arena's A and B pools, and
 * each release undoes the most recent allocation in its pool.
 */
#include "engine/char_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/char_classes.h"
#include "engine/char_features.h"
#include "engine/char_prescale.h"

namespace lpr {

namespace {

// The normalised image's block: 16 x 32 with room to spare.
constexpr int32_t kNormalisedBlock = 612;

// Clamps start and length to 0..limit and returns a span of at least 1. With limit 60, start 50
// and length 20 give 50..60 (10), and start 70 gives 59..60 (1).
int32_t ClampedSpan(int32_t start, int32_t length, int32_t limit, int32_t *first) {
    int32_t begin = start < limit ? start : limit - 1;
    int32_t end = start + length < limit ? start + length : limit;
    if (end <= begin) {
        end = begin + 1;
    }
    *first = begin;
    return end - begin;
}

} // namespace

int32_t CharCropBytes(const uint16_t box[4], int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return 1;
    }
    int32_t first = 0;
    // Uses the same ClampedSpan calls as CutCharCrop, so the block allocated matches what it
    // copies; the start offset is discarded.
    return ClampedSpan(box[0], box[2], width, &first) * ClampedSpan(box[1], box[3], height, &first);
}

void CutCharCrop(const uint8_t *image, int32_t width, int32_t height, const uint16_t box[4],
                 uint8_t *out, int32_t *crop_w, int32_t *crop_h) {
    if (width <= 0 || height <= 0) {
        out[0] = 0;
        *crop_w = 1;
        *crop_h = 1;
        return;
    }
    int32_t x0 = 0;
    int32_t y0 = 0;
    const int32_t w = ClampedSpan(box[0], box[2], width, &x0);
    const int32_t h = ClampedSpan(box[1], box[3], height, &y0);
    // Rows are copied one at a time because the crop is narrower than the image it comes from.
    for (int32_t y = 0; y < h; ++y) {
        std::memcpy(out + y * w, image + (y0 + y) * width + x0, static_cast<std::size_t>(w));
    }
    *crop_w = w;
    *crop_h = h;
}

int32_t PrepareCharFeatures(const uint8_t *crop, int32_t w, int32_t h, int16_t box[4],
                            uint8_t *features, Work_Arena *arena) {
    // Zeroed first, so any failure below leaves all-zero features.
    std::memset(features, 0, kCharFeatureSize);
    auto *prescaled = static_cast<uint8_t *>(ArenaAllocA(kPrescaleCapacity, arena));
    if (prescaled == nullptr) {
        return -1;
    }
    int32_t w1 = 0;
    int32_t h1 = 0;
    if (PrescaleChar(crop, w, h, box, prescaled, &w1, &h1, arena) != 0) {
        ArenaReleaseA(prescaled, arena);
        return -1;
    }
    auto *normalised = static_cast<uint8_t *>(ArenaAllocB(kNormalisedBlock, arena));
    if (normalised == nullptr) {
        ArenaReleaseA(prescaled, arena);
        return -1;
    }
    int32_t w2 = 0;
    int32_t h2 = 0;
    NormaliseCharImage(prescaled, w1, h1, box, normalised, &w2, &h2);
    // The prescaled block is released before extraction, which receives the arena and may take
    // scratch of its own.
    ArenaReleaseA(prescaled, arena);
    const int32_t result = ExtractCharFeatures(normalised, w2, h2, box, features, arena);
    ArenaReleaseB(normalised, arena);
    return result;
}

int32_t RecognizeChar(const uint8_t *crop, int32_t w, int32_t h, int32_t first, int32_t last,
                      int16_t box[4], Char_Rank *ranking, Work_Arena *arena,
                      const Char_Model &model) {
    auto *features = static_cast<uint8_t *>(ArenaAllocA(kCharFeatureSize, arena));
    if (features == nullptr) {
        return -1;
    }
    int32_t result = PrepareCharFeatures(crop, w, h, box, features, arena);
    if (result == 0) {
        result = ClassifyFeatures(first, last, features, ranking, arena, model);
    }
    ArenaReleaseA(features, arena);
    return result;
}

int32_t RecognizeCharString(const uint8_t *image, int32_t width, int32_t height,
                            const uint16_t (*boxes)[4], const char *pattern, Char_Code *codes,
                            Char_Candidates *candidates, int32_t count, Work_Arena *arena,
                            const Char_Model &model) {
    auto *ranking =
        static_cast<Char_Rank *>(ArenaAllocA(kCharClassCount * sizeof(Char_Rank), arena));
    // A refused ranking block does not return at once: the loop still runs so fixed characters are
    // filled in.
    int32_t result = ranking == nullptr ? -1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        Char_Class_Range range{};
        // Where the pattern character has no class range, the pattern byte itself is the code,
        // with confidence 100, and no crop is read.
        if (!PositionTypeRange(pattern[i], &range)) {
            codes[i].code = static_cast<uint8_t>(pattern[i]);
            codes[i].confidence = 100;
            continue;
        }
        codes[i].code = 0;
        codes[i].confidence = 0;
        // Once anything has failed, later classified positions keep code 0 and confidence 0.
        if (result != 0) {
            continue;
        }
        auto *crop =
            static_cast<uint8_t *>(ArenaAllocB(CharCropBytes(boxes[i], width, height), arena));
        if (crop == nullptr) {
            result = -1;
            continue;
        }
        int32_t w = 0;
        int32_t h = 0;
        CutCharCrop(image, width, height, boxes[i], crop, &w, &h);
        // The box starts as the whole crop (left, top, right, bottom), since the cut already
        // isolated the character.
        int16_t box[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        if (RecognizeChar(crop, w, h, range.first, range.last, box, ranking, arena, model) == 0) {
            codes[i].code = kCharClassCodes[ranking[0].classIndex];
            // Confidence compares the best distance with the second best; the first
            // kSecondStageCount ranks are kept as candidates with their distances.
            codes[i].confidence = CharConfidence(ranking[0].distance, ranking[1].distance);
            for (int32_t j = 0; j < kSecondStageCount; ++j) {
                candidates[i].codes[j] = kCharClassCodes[ranking[j].classIndex];
                candidates[i].distances[j] = static_cast<float>(ranking[j].distance);
            }
        } else {
            result = -1;
        }
        ArenaReleaseB(crop, arena);
    }
    if (ranking != nullptr) {
        ArenaReleaseA(ranking, arena);
    }
    return result;
}

} // namespace lpr
