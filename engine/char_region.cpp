/*
 * Cuts out the part of a plate crop that the character boxes cover, then reads the characters in
 * it or extracts their features. PrepareCharRegion takes the boxes' union and copies it into a
 * block from the arena's B pool. It then clips bright outliers, inverts the copy and rewrites each
 * box as x, y, w, h relative to the region. ReadPlateCharRegion classifies the characters, and
 * PlateCharFeatures extracts their features with the same cut and preparation.
 */
#include "engine/char_region.h"

#include <algorithm>
#include <cstring>

#include "engine/binarize.h"
#include "engine/char_features.h"
#include "engine/char_reader.h"
#include "engine/top_k_histogram_mean.h"

namespace lpr {

namespace {

// Clips every pixel above 1.3 times the mean of the brightest tenth of the top 15 % rows.
void ClipBrightPixels(uint8_t *region, int32_t width, int32_t height) {
    // Example: a 100 x 40 region samples round(6.0) = 6 rows, 600 pixels, and averages the
    // brightest 60; a mean of 150 clips at 195.
    const auto rows = static_cast<int32_t>(0.15 * height + 0.5);
    const int32_t sampled = rows * width;
    const auto brightest = static_cast<int32_t>(0.1 * sampled);
    if (brightest <= 0) {
        return; // no sample to judge by: clipping at 0 would wipe the region
    }
    const int32_t mean = TopKHistogramMean(region, 0, sampled, brightest);
    // A mean of 197 or more puts the clip level at 255, which leaves every pixel as it is.
    const int32_t clip = std::min(static_cast<int32_t>(1.3 * mean), 255);
    const int32_t n = width * height;
    for (int32_t i = 0; i < n; ++i) {
        if (region[i] > clip) {
            region[i] = static_cast<uint8_t>(clip);
        }
    }
}

// Negative offsets, from boxes that start left of or above the region, become 0.
uint16_t NonNegative16(int32_t v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

} // namespace

// Gives a layout's position pattern, one character per plate position, seven or eight in all.
// Layouts without a pattern, 4 among them, give nullptr.
const char *LayoutPattern(int32_t layout) {
    switch (layout) {
    case 0:
        return "*@&&&&&";
    case 1:
        return "+@&%%%*";
    case 2:
        return "*@&&&&&&";
    case 3:
        return "@@+%%%%%";
    case 5:
        return "*@&%%%*";
    case 6:
        return "*@%%%%%";
    case 7:
        return "+%%%%%%%";
    default:
        return nullptr;
    }
}

Char_Region PrepareCharRegion(const uint8_t *crop, int32_t cropWidth, int32_t cropHeight,
                              const int16_t (*boxes)[4], int32_t count, uint16_t (*readBoxes)[4],
                              Work_Arena *arena) {
    // Every early return gives this region with null pixels, which both readers below treat as
    // failure.
    Char_Region region{nullptr, 0, 0, 0, 0};
    if (count <= 0) {
        return region;
    }
    // Boxes here are left, top, right, bottom, and their union before clipping becomes the region.
    int32_t left = boxes[0][0];
    int32_t top = boxes[0][1];
    int32_t right = boxes[0][2];
    int32_t bottom = boxes[0][3];
    for (int32_t i = 1; i < count; ++i) {
        left = std::min<int32_t>(left, boxes[i][0]);
        top = std::min<int32_t>(top, boxes[i][1]);
        right = std::max<int32_t>(right, boxes[i][2]);
        bottom = std::max<int32_t>(bottom, boxes[i][3]);
    }
    // The last column and row are not part of the region; keep it inside the crop.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, cropWidth);
    bottom = std::min(bottom, cropHeight);
    if (right <= left || bottom <= top) {
        return region;
    }
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    auto *pixels = static_cast<uint8_t *>(ArenaAllocB(width * height, arena));
    if (pixels == nullptr) {
        return region;
    }
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(pixels + y * width, crop + (top + y) * cropWidth + left,
                    static_cast<std::size_t>(width));
    }
    ClipBrightPixels(pixels, width, height);
    InvertGrey(pixels, width, height);
    for (int32_t i = 0; i < count; ++i) {
        // Example: box (10, 5, 20, 30) in a region starting at (8, 3) becomes x 2, y 2, w 10, h
        // 25.
        readBoxes[i][0] = NonNegative16(boxes[i][0] - left);
        readBoxes[i][1] = NonNegative16(boxes[i][1] - top);
        readBoxes[i][2] = NonNegative16(boxes[i][2] - boxes[i][0]);
        readBoxes[i][3] = NonNegative16(boxes[i][3] - boxes[i][1]);
    }
    region = {pixels, left, top, width, height};
    return region;
}

int32_t ReadPlateCharRegion(const uint8_t *crop, int32_t cropWidth, int32_t cropHeight,
                            const int16_t (*boxes)[4], int32_t count, const char *pattern,
                            Char_Code *codes, Char_Candidates *candidates, Work_Arena *arena,
                            const Char_Model &model) {
    // Both outputs are cleared here, as RecognizeCharString expects of its caller. A failure
    // therefore leaves zero codes and empty candidates, and a negative count clears nothing.
    std::memset(codes, 0, sizeof(Char_Code) * static_cast<std::size_t>(std::max(count, 0)));
    std::memset(candidates, 0,
                sizeof(Char_Candidates) * static_cast<std::size_t>(std::max(count, 0)));
    // Four uint16 per box, 8 bytes. At least one box's worth is taken, so a count of 0 still gets
    // a block to release.
    auto *readBoxes = static_cast<uint16_t(*)[4]>(ArenaAllocA(8 * std::max(count, 1), arena));
    if (readBoxes == nullptr) {
        return -1;
    }
    const Char_Region region =
        PrepareCharRegion(crop, cropWidth, cropHeight, boxes, count, readBoxes, arena);
    // An empty region reads as -1: no boxes, boxes outside the crop, or a refused allocation.
    int32_t result = -1;
    if (region.pixels != nullptr) {
        result = RecognizeCharString(region.pixels, region.width, region.height, readBoxes, pattern,
                                     codes, candidates, count, arena, model);
        ArenaReleaseB(region.pixels, arena);
    }
    ArenaReleaseA(readBoxes, arena);
    return result;
}

int32_t PlateCharFeatures(const uint8_t *crop, int32_t cropWidth, int32_t cropHeight,
                          const int16_t (*boxes)[4], int32_t count, uint8_t *features,
                          Work_Arena *arena) {
    // Features go kCharFeatureSize bytes per box, in box order. All are zeroed first, so after a
    // failure the rows from the failing box on stay zero.
    std::memset(features, 0, static_cast<std::size_t>(std::max(count, 0)) * kCharFeatureSize);
    auto *readBoxes = static_cast<uint16_t(*)[4]>(ArenaAllocA(8 * std::max(count, 1), arena));
    if (readBoxes == nullptr) {
        return -1;
    }
    const Char_Region region =
        PrepareCharRegion(crop, cropWidth, cropHeight, boxes, count, readBoxes, arena);
    int32_t result = region.pixels != nullptr ? 0 : -1;
    // The loop stops at the first failure, and the region and box list are released either way.
    for (int32_t i = 0; i < count && result == 0; ++i) {
        // The same cut as RecognizeCharString, then RecognizeChar's preparation.
        auto *charCrop = static_cast<uint8_t *>(
            ArenaAllocB(CharCropBytes(readBoxes[i], region.width, region.height), arena));
        if (charCrop == nullptr) {
            result = -1;
            break;
        }
        int32_t w = 0;
        int32_t h = 0;
        CutCharCrop(region.pixels, region.width, region.height, readBoxes[i], charCrop, &w, &h);
        int16_t box[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        result = PrepareCharFeatures(charCrop, w, h, box, features + i * kCharFeatureSize, arena);
        ArenaReleaseB(charCrop, arena);
    }
    if (region.pixels != nullptr) {
        ArenaReleaseB(region.pixels, arena);
    }
    ArenaReleaseA(readBoxes, arena);
    return result;
}

} // namespace lpr
