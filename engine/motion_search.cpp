// The motion mode of the recognition driver: only the regions where the frame changed are
// searched, and plate tracking decides what is reported.
#include <cstring>

#include "engine/driver.h"
#include "engine/driver_stages.h"
#include "engine/local_time.h"
#include "engine/motion_regions.h"
#include "engine/plate_tracking.h"

namespace lpr {
namespace {

struct Source_Description {
    const uint8_t *pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
};

void DescribeSource(Pipeline_State *p, const Source_Description &s) {
    p->sourcePixels = s.pixels;
    p->sourceWidth = s.width;
    p->sourceHeight = s.height;
    p->sourceStride = s.stride;
    p->sourceScale = 1;
}

// Copies the region's pixels into a block of stack B, rows of region width: three bytes
// per pixel, or for the planar layout its luma rows followed by its two chroma planes of
// half width. Returns null when stack B is short.
uint8_t *CopyRegion(const Source_Description &frame, const Motion_Region &r, uint8_t layout,
                    Work_Arena *arena) {
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    if (layout != kPixelLayoutYUV) {
        uint8_t *copy = static_cast<uint8_t *>(ArenaAllocB(w * h * 3, arena));
        if (copy == nullptr)
            return nullptr;
        for (int32_t y = 0; y < h; ++y) {
            std::memcpy(copy + static_cast<int64_t>(y) * w * 3,
                        frame.pixels + static_cast<int64_t>(r.top + y) * frame.stride +
                            static_cast<int64_t>(r.left) * 3,
                        static_cast<size_t>(w) * 3);
        }
        return copy;
    }
    const int32_t chromaW = w / 2;
    uint8_t *copy = static_cast<uint8_t *>(ArenaAllocB(w * h + 2 * chromaW * h, arena));
    if (copy == nullptr)
        return nullptr;
    const int64_t frameChromaW = frame.width / 2;
    const uint8_t *frameU = frame.pixels + static_cast<int64_t>(frame.width) * frame.height;
    const uint8_t *frameV = frameU + frameChromaW * frame.height;
    uint8_t *copyU = copy + static_cast<int64_t>(w) * h;
    uint8_t *copyV = copyU + static_cast<int64_t>(chromaW) * h;
    for (int32_t y = 0; y < h; ++y) {
        const int64_t row = r.top + y;
        std::memcpy(copy + static_cast<int64_t>(y) * w, frame.pixels + row * frame.width + r.left,
                    static_cast<size_t>(w));
        for (int32_t x = 0; x < chromaW; ++x) {
            // The last column of an odd frame width shares the chroma before it.
            int64_t cx = r.left / 2 + x;
            if (cx > frameChromaW - 1)
                cx = frameChromaW - 1;
            copyU[static_cast<int64_t>(y) * chromaW + x] = frameU[row * frameChromaW + cx];
            copyV[static_cast<int64_t>(y) * chromaW + x] = frameV[row * frameChromaW + cx];
        }
    }
    return copy;
}

// Searches one region of change; true when it yielded a plate.
bool SearchRegion(const Source_Description &frame, const Motion_Region &r, int32_t capacity,
                  Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    Work_Arena *arena = &settings->arena;
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    uint8_t *copy = CopyRegion(frame, r, settings->pixelLayout, arena);
    if (copy == nullptr)
        return false;
    DescribeSource(p, Source_Description{copy, w, h, w * 3});
    *p->recordCount = capacity;
    *p->plateFound = 0;
    const VX_RECT whole{0, 0, w, h};
    PrepareGreyImage(whole, 0, settings);
    if (*p->plateFound == 0 && settings->maxPlateWidth > 200 && w > 200 && arena->exhausted == 0) {
        *p->recordCount = capacity;
        PrepareGreyImage(whole, 1, settings);
    }
    ArenaReleaseB(copy, arena);
    return *p->plateFound != 0 && *p->recordCount > 0;
}

// Moves the region's plates into the frame's pixels and stamps them with the frame.
void PlaceRegionPlates(const Motion_Region &r, const uint8_t *framePixels, Pipeline_State *p) {
    const Time_Stamp now = LocalTimeNow();
    for (int32_t i = 0; i < *p->recordCount; ++i) {
        Plate_Record &record = p->records[i];
        record.left += r.left;
        record.right += r.left;
        // Rows land one above the region's offset, as tracking has always placed them.
        record.top += r.top - 1;
        record.bottom += r.top - 1;
        record.frame = framePixels;
        StampRecord(&record, now);
    }
}

} // namespace

int32_t RecognizeMotionRegions(const VX_RECT *region, Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    int32_t *count = p->recordCount;
    const Source_Description frame{p->sourcePixels, p->sourceWidth, p->sourceHeight,
                                   p->sourceStride};

    Motion_Region regions[kMaxMotionRegions];
    int32_t regionCount = kMaxMotionRegions;
    if (!DetectMotionRegions(region, regions, &regionCount, settings)) {
        *count = 0;
        *count = TrackPlate(region, settings) ? 1 : 0;
        return 0;
    }

    const int32_t capacity = *count;
    int32_t found = -1;
    for (int32_t i = 0; i < regionCount && found < 0; ++i) {
        if (SearchRegion(frame, regions[i], capacity, settings))
            found = i;
        if (settings->arena.exhausted != 0)
            break;
    }
    DescribeSource(p, frame);
    if (settings->arena.exhausted != 0)
        return 0; // the driver drops what a short stage left

    if (found >= 0) {
        PlaceRegionPlates(regions[found], frame.pixels, p);
        if (!TrackPlate(region, settings))
            *count = 0;
        return 0;
    }
    *p->plateFound = 0;
    *count = TrackPlate(region, settings) ? 1 : 0;
    return 0;
}

} // namespace lpr
