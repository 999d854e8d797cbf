/*
 * Runs one recognition call: checks the arguments, marks both arena tops, and either searches a
 * still image through a full-size and possibly a half-size grey image, or hands the frame to the
 * motion mode. Each grey image is turned into bright-edge and dark-edge bit images, and a
 * replaceable candidate pass runs once on each; the two passes' plates are merged by centre
 * distance into the caller's records. The pipeline's records, count and plateFound pointers are
 * set only for the duration of RecognizePlates, and when any stage sets the exhausted flag the
 * results are wiped and both stacks are rewound to their marks.
 */
#include "engine/driver.h"

#include <cmath>
#include <cstring>

#include "engine/driver_stages.h"
#include "engine/grey_image.h"

namespace lpr {
namespace {

// One hook for every engine in the process; SetCandidatePass swaps it.
Candidate_Pass g_candidatePass = &RecognizeCandidates;

// Makes a count usable as a copy length: -3 gives 0, and anything above kMaxPlateRecords gives
// kMaxPlateRecords.
int32_t ClampRecordCount(int32_t count) {
    if (count < 0)
        return 0;
    return count < kMaxPlateRecords ? count : kMaxPlateRecords;
}

// Right and bottom may equal width and height, being one past the end. Example with width 640: {0,
// 0, 640, 480} passes, {10, 0, 10, 480} is refused as empty.
bool RegionRefused(const VX_RECT *region, int32_t width, int32_t height) {
    return region == nullptr || region->left < 0 || region->top < 0 || region->right > width ||
           region->bottom > height || region->right <= region->left ||
           region->bottom <= region->top;
}

void CopyDetails(const Plate_Detail *from, Plate_Detail *to, int32_t count) {
    std::memcpy(to, from, sizeof(Plate_Detail) * static_cast<size_t>(count));
}

} // namespace

// A null pass restores RecognizeCandidates.
Candidate_Pass SetCandidatePass(Candidate_Pass pass) {
    Candidate_Pass previous = g_candidatePass;
    g_candidatePass = pass != nullptr ? pass : &RecognizeCandidates;
    return previous;
}

int32_t RecognizePlates(const uint8_t *pixels, int32_t width, int32_t height, Plate_Record *records,
                        int32_t *count, const VX_RECT *region, Engine_Settings *settings,
                        int32_t motion) {
    // Written before the argument checks, so it changes even when the call is refused.
    settings->motionOption = motion != 0 ? 1 : 0;
    Pipeline_State *p = settings->pipeline;
    if (p == nullptr || pixels == nullptr || records == nullptr || count == nullptr || *count < 1 ||
        *count > kMaxPlateRecords || width > settings->maxImageWidth ||
        height > settings->maxImageHeight || width < kMinImageWidth || height < kMinImageHeight ||
        RegionRefused(region, width, height)) {
        return -99;
    }

    // Zeroes only as many records as the caller's capacity.
    std::memset(records, 0, sizeof(Plate_Record) * static_cast<size_t>(*count));

    uint8_t plateFound = 0;
    p->sourcePixels = pixels;
    p->sourceWidth = width;
    p->sourceHeight = height;
    p->sourceStride = width * 3;
    p->sourceScale = 1;
    p->records = records;
    p->recordCount = count;
    // plateFound is a local of this call; the pointer to it is cleared before returning.
    p->plateFound = &plateFound;

    Work_Arena *arena = &settings->arena;
    // Marks are taken before any stage runs so that an exhausted call can rewind both stacks in
    // one step.
    uint8_t *const markA = arena->topA;
    uint8_t *const markB = arena->topB;
    arena->exhausted = 0;

    if (settings->motionOption == 0) {
        const int32_t capacity = *count;
        PrepareGreyImage(*region, 0, settings);
        // The half-size pass runs only when full size found nothing, plates wider than 200 are
        // allowed (the full-size search stops at 200), and no allocation was refused.
        if (plateFound == 0 && settings->maxPlateWidth > 200 && arena->exhausted == 0) {
            // The full-size pass left the count at 0: the half-size pass gets the
            // caller's capacity again.
            *count = capacity;
            PrepareGreyImage(*region, 1, settings);
        }
        // Records are stamped with the caller's pixels only when a plate was found.
        if (plateFound == 0)
            *count = 0;
        for (int32_t i = 0; i < *count; ++i)
            records[i].frame = pixels;
    } else {
        RecognizeMotionRegions(region, settings);
    }

    if (arena->exhausted != 0) {
        // A stage was refused work memory: what it left is not a result.
        std::memset(records, 0,
                    sizeof(Plate_Record) * static_cast<size_t>(ClampRecordCount(*count)));
        *count = 0;
        // Rewinding to the marks drops whatever the refused stage left allocated, even blocks it
        // never released.
        arena->topA = markA;
        arena->topB = markB;
    }
    p->plateFound = nullptr;
    p->records = nullptr;
    p->recordCount = nullptr;
    return 0;
}

// The region is scaled by integer division along with the image: at half size {101, 51, 641, 481}
// becomes {50, 25, 320, 240}, and an odd source width drops its last column.
int32_t PrepareGreyImage(VX_RECT region, int32_t halfSize, Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    const int32_t s = halfSize != 0 ? 2 : 1;
    if (settings->fieldOption != 0)
        settings->rowStep = 2;

    const int32_t greyWidth = p->sourceWidth / s;
    const int32_t greyHeight = p->sourceHeight / s;
    region.left /= s;
    region.top /= s;
    region.right /= s;
    region.bottom /= s;

    uint8_t *grey = nullptr;
    // A full-size YUV source serves as grey in place, so grey stays null and the release at the
    // end ignores it.
    if (settings->pixelLayout == kPixelLayoutYUV && s == 1) {
        p->greyImage = p->sourcePixels; // the luma plane itself; no stage writes into it
    } else {
        grey = static_cast<uint8_t *>(ArenaAllocB(greyWidth * greyHeight, &settings->arena));
        // Returns quietly; the exhausted flag already set by the arena tells the caller to discard
        // the result.
        if (grey == nullptr)
            return 0;
        FillGreyImage(*p, settings->pixelLayout, s, grey, greyWidth, greyHeight);
        p->greyImage = grey;
    }
    p->greyWidth = greyWidth;
    p->greyHeight = greyHeight;
    p->sourceScale = s;

    RecognizeBothPolarities(&region, halfSize, settings);

    // Rewinds B to the grey image, dropping anything the polarity stage left above it.
    ArenaReleaseB(grey, &settings->arena);
    return 0;
}

int32_t RecognizeBothPolarities(VX_RECT *region, int32_t halfSize, Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    Work_Arena *arena = &settings->arena;
    // One bit per grey pixel, each row padded to whole bytes: a 641-pixel-wide grey image takes 81
    // bytes per row.
    const int32_t bitBytes = ((p->greyWidth + 7) / 8) * p->greyHeight;
    uint8_t *bitsA = static_cast<uint8_t *>(ArenaAllocB(bitBytes, arena));
    uint8_t *bitsB = static_cast<uint8_t *>(ArenaAllocB(bitBytes, arena));
    if (bitsA == nullptr || bitsB == nullptr) {
        // Releasing bitsA also rewinds anything above it; when bitsA itself was refused the null
        // release is ignored.
        ArenaReleaseB(bitsA, arena);
        return 0;
    }
    p->bitImageA = bitsA;
    p->bitImageB = bitsB;
    BuildEdgeMap(settings, halfSize, *region);

    int32_t minWidth = settings->minPlateWidth;
    int32_t maxWidth = settings->maxPlateWidth;
    // Example: min 60, max 500 searches 60 .. 200 at full size and 80 .. 250 at half size, leaving
    // the wider plates to the half-size image.
    if (halfSize == 0) {
        if (maxWidth > 200)
            maxWidth = 200;
    } else {
        maxWidth = maxWidth / 2;
        minWidth = minWidth / 2 > 80 ? minWidth / 2 : 80;
    }

    Plate_Record *records = p->records;
    int32_t *count = p->recordCount;
    // The first pass overwrites the count with its plate count, so the capacity is kept to reset
    // it for the second pass.
    const int32_t capacity = *count;

    p->pass = 0;
    g_candidatePass(minWidth, maxWidth, region, halfSize, settings);
    // Each record's reading (the slot detail of its pass) travels with it through the
    // merge, so slot detail i belongs to record i afterwards too.
    Plate_Record first[kMaxPlateRecords];
    Plate_Detail firstDetails[kMaxPlateRecords];
    // Copied out because the second pass overwrites the records and the slot details.
    const int32_t firstCount = ClampRecordCount(*count);
    std::memcpy(first, records, sizeof(Plate_Record) * static_cast<size_t>(firstCount));
    CopyDetails(p->slotDetails, firstDetails, firstCount);

    *count = capacity;
    // Pass 1 reads bit image B; plateFound is cleared so this pass starts afresh, and it is set
    // again from the merged count.
    p->pass = 1;
    *p->plateFound = 0;
    g_candidatePass(minWidth, maxWidth, region, halfSize, settings);
    const int32_t secondCount = ClampRecordCount(*count);

    // Each second-pass plate replaces the first first-pass plate near it when that one
    // scored lower, or joins the list when none is near. The first-pass plates are looked
    // at as the first pass returned them (position and score), even where an earlier
    // second-pass plate has already taken their place; appended plates are not looked at.
    Plate_Record merged[2 * kMaxPlateRecords];
    Plate_Detail mergedDetails[2 * kMaxPlateRecords];
    std::memcpy(merged, first, sizeof(Plate_Record) * static_cast<size_t>(firstCount));
    CopyDetails(firstDetails, mergedDetails, firstCount);
    int32_t mergedCount = firstCount;
    for (int32_t i = 0; i < secondCount; ++i) {
        const Plate_Record &second = records[i];
        const Plate_Detail &secondDetail = p->slotDetails[i];
        // Centres use integer division. Example: centres (300, 100) and (400, 180) lie sqrt(10000
        // + 6400) = about 128 apart, under 150, so they count as one plate.
        const int32_t cx = (second.left + second.right) / 2;
        const int32_t cy = (second.top + second.bottom) / 2;
        bool near = false;
        for (int32_t j = 0; j < firstCount; ++j) {
            const double dx = cx - (first[j].left + first[j].right) / 2;
            const double dy = cy - (first[j].top + first[j].bottom) / 2;
            if (std::sqrt(dx * dx + dy * dy) < kMergeDistance) {
                // On equal scores the first-pass plate stays.
                if (first[j].score < second.score) {
                    merged[j] = second;
                    mergedDetails[j] = secondDetail;
                }
                near = true;
                break;
            }
        }
        // merged has room for both passes in full, so an append never needs a bound check here.
        if (!near) {
            mergedDetails[mergedCount] = secondDetail;
            merged[mergedCount++] = second;
        }
    }

    static_assert(sizeof(merged) / sizeof(merged[0]) >= 2 * kMaxPlateRecords,
                  "the merge holds both passes");
    // Cutting at the end drops appended second-pass plates first.
    if (mergedCount > kMaxPlateRecords)
        mergedCount = kMaxPlateRecords;
    std::memcpy(records, merged, sizeof(Plate_Record) * static_cast<size_t>(mergedCount));
    // Details are copied only up to kMaxResultSlots; records beyond that have no slot detail.
    CopyDetails(mergedDetails, p->slotDetails,
                mergedCount < kMaxResultSlots ? mergedCount : kMaxResultSlots);
    *count = mergedCount;
    *p->plateFound = mergedCount > 0 ? 1 : 0;

    // Releasing bitsA rewinds B past bitsB and any work the passes left.
    ArenaReleaseB(bitsA, arena);
    return 0;
}

} // namespace lpr
