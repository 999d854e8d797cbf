/*
 * Reads a fitted plate's characters and passes the reading to the text rules. ReadPlateChars
 * checks the boxes against the layout's position pattern and has PrepareCharRegion cut them from
 * the pipeline's grey crop into a buffer from the settings' arena. It then classifies each box
 * with that pattern and, when LastCharRereadWanted asks for it, classifies the last box again with
 * the pattern "*". RecognizePlateChars passes the reading to ApplyPlateTextRules, and the outcome
 * sets the pipeline's textAccepted flag.
 */
#include "engine/plate_text_reading.h"

#include <cstring>

#include "engine/char_reader.h"
#include "engine/char_region.h"

namespace lpr {

namespace {

// Boxes smaller than this (width times height, without their last column and row) hold
// no character.
constexpr int32_t kMinCharArea = 5;

// Sides are right minus left and bottom minus top, so a box from 3 to 5 is 2 wide; a 2 by 2 box
// (area 4) is rejected and a 1 by 5 box (area 5) passes.
bool ReadableBox(const PlateRECT &box) {
    const int32_t w = box.right - box.left;
    const int32_t h = box.bottom - box.top;
    // Two negative sides make a positive area: each side must be positive too.
    return w >= 1 && h >= 1 && w * h >= kMinCharArea;
}

} // namespace

bool ReadPlateChars(const PlateRECT *boxes, int32_t count, Engine_Settings *settings,
                    Plate_Reading *reading, const Char_Model &model) {
    // Cleared first, so a reading rejected before the classifier runs has count 0 and lastReread
    // false.
    std::memset(reading, 0, sizeof(*reading));
    const Pipeline_State &pipeline = *settings->pipeline;
    const Plate_Detail &detail = pipeline.attemptDetail;
    const char *pattern = LayoutPattern(detail.layout);
    // The pattern gives one class set per position, so it must be at least count long; a count
    // above kMaxReadChars would overrun cut and readBoxes.
    if (count <= 0 || count > kMaxReadChars || pattern == nullptr ||
        std::strlen(pattern) < static_cast<size_t>(count)) {
        return false;
    }
    // The boxes are copied into int16_t rows ordered left, top, right, bottom, the form
    // PrepareCharRegion takes.
    int16_t cut[kMaxReadChars][4];
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadableBox(boxes[i])) {
            return false;
        }
        cut[i][0] = boxes[i].left;
        cut[i][1] = boxes[i].top;
        cut[i][2] = boxes[i].right;
        cut[i][3] = boxes[i].bottom;
    }
    Work_Arena *arena = &settings->arena;
    uint16_t readBoxes[kMaxReadChars][4];
    const Char_Region region = PrepareCharRegion(pipeline.cropGrey, pipeline.cropWidth,
                                                 pipeline.cropHeight, cut, count, readBoxes, arena);
    if (region.pixels == nullptr) {
        return false;
    }
    // Set before classification, so the count is there even when RecognizeCharString fails.
    reading->count = count;
    const bool read =
        RecognizeCharString(region.pixels, region.width, region.height, readBoxes, pattern,
                            reading->codes, reading->candidates, count, arena, model) == 0;
    // The reread passes only the box at kLastCharPosition with a count of 1. LastCharRereadWanted
    // is false unless count exceeds kLastCharPosition, so that box exists.
    if (read && LastCharRereadWanted(reading->codes, count, detail.layout, detail.colourClass)) {
        reading->lastReread =
            RecognizeCharString(region.pixels, region.width, region.height,
                                &readBoxes[kLastCharPosition], "*", &reading->lastAnyCode,
                                &reading->lastAnyCandidates, 1, arena, model) == 0;
    }
    // Released on both outcomes, after the last use of region.pixels.
    ArenaReleaseB(region.pixels, arena);
    return read;
}

int32_t RecognizePlateChars(const PlateRECT *boxes, int32_t count, Engine_Settings *settings) {
    Pipeline_State &pipeline = *settings->pipeline;
    // Cleared up front, so a failure in either the reading or the rules leaves the flag 0.
    pipeline.textAccepted = 0;
    Plate_Reading reading{};
    if (ReadPlateChars(boxes, count, settings, &reading) &&
        ApplyPlateTextRules(reading, boxes, *settings, &pipeline.attemptDetail)) {
        pipeline.textAccepted = 1;
    }
    return 0;
}

} // namespace lpr
