/*
 * Labels the 4-connected components of the cleaned two-level crop by breadth-first flooding.
 * Labelling works on a copy in cropWork, and each component's box, pixel count and pixel-list
 * start are recorded in shared buffers. Components of character height become kept records; the
 * others are erased from cropWork, so FindFirstSetPixel, called afterwards, sees only the kept
 * ones. InsertKeptBlob and RemoveKeptBlob keep an ordered list by shifting its records.
 */
#include "engine/char_blobs.h"

#include <algorithm>
#include <cstring>

namespace lpr {

namespace {

// Marks pixels already queued so each is queued once. Reset to 1 at the end.
constexpr uint8_t kReached = 2;

} // namespace

bool InsertKeptBlob(Kept_Blob_List *list, int32_t at, const Kept_Blob &blob) {
    // at may equal count, which appends.
    if (list->count >= list->capacity || at < 0 || at > list->count) {
        return false;
    }
    // memmove, because source and destination overlap.
    std::memmove(list->items + at + 1, list->items + at,
                 sizeof(Kept_Blob) * static_cast<size_t>(list->count - at));
    list->items[at] = blob;
    ++list->count;
    return true;
}

void RemoveKeptBlob(Kept_Blob_List *list, int32_t at) {
    // Nothing is checked here: at must lie in 0..count-1.
    std::memmove(list->items + at, list->items + at + 1,
                 sizeof(Kept_Blob) * static_cast<size_t>(list->count - at - 1));
    --list->count;
}

PlateRECT BoxOf(const Kept_Blob &blob) {
    return {blob.left, blob.top, blob.right, blob.bottom};
}

void FindFirstSetPixel(int16_t position[2], Engine_Settings *settings) {
    const Pipeline_State &pipeline = *settings->pipeline;
    const int32_t w = pipeline.cropWidth;
    const int32_t h = pipeline.cropHeight;
    // A negative start row is clamped to 0; position[0] is ignored on entry.
    for (int32_t y = std::max<int32_t>(position[1], 0); y < h; ++y) {
        const uint8_t *row = pipeline.cropWork + y * w;
        // memchr matches exactly 1, so cleared (0) or reached (2) bytes are passed over.
        const void *hit = std::memchr(row, 1, static_cast<size_t>(w));
        if (hit != nullptr) {
            position[0] = static_cast<int16_t>(static_cast<const uint8_t *>(hit) - row);
            position[1] = static_cast<int16_t>(y);
            return;
        }
    }
    position[0] = -1;
    position[1] = -1;
}

int32_t LabelCharBlobs(int32_t sizeRef, Engine_Settings *settings) {
    Pipeline_State &pipeline = *settings->pipeline;
    const int32_t w = pipeline.cropWidth;
    const int32_t h = pipeline.cropHeight;
    const int32_t size = w * h;
    uint8_t *image = pipeline.cropWork;
    // Each buffer has room for one entry per pixel. A pixel enters the pixel list at most once, so
    // that list cannot overflow.
    auto *work = static_cast<Blob_Work_Record *>(pipeline.blobWorkBoxes);
    auto *kept = static_cast<Kept_Blob *>(pipeline.keptBoxes);
    auto *pixels = static_cast<Blob_Pixel *>(pipeline.pixelLists);
    std::memcpy(image, pipeline.cropCleaned, static_cast<size_t>(w) * static_cast<size_t>(h));
    pipeline.blobCount = 0;
    pipeline.keptBlobCount = 0;
    int32_t pixelCount = 0;
    uint16_t label = 1;
    // Labelling only ever clears pixels, so the next blob starts after the last one's start
    // in row-major order: the search goes on from there.
    int32_t from = 0;
    // Labels stop below kAssembledLabel, which marks assembled boxes.
    while (label < kAssembledLabel && from < size) {
        const void *hit = std::memchr(image + from, 1, static_cast<size_t>(size - from));
        if (hit == nullptr) {
            break;
        }
        from = static_cast<int32_t>(static_cast<const uint8_t *>(hit) - image);
        const auto startX = static_cast<int16_t>(from % w);
        const auto startY = static_cast<int16_t>(from / w);
        // Breadth first: the component's part of the pixel list is the queue.
        const int32_t first = pixelCount;
        image[from] = kReached;
        pixels[pixelCount++] = {startX, startY};
        Blob_Work_Record record{startX, startY, startX, startY, 0, first, label};
        auto reach = [&](int32_t at, int32_t x, int32_t y) {
            if (image[at] == 1) {
                image[at] = kReached;
                pixels[pixelCount++] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
            }
        };
        // pixelCount grows inside the loop as reach appends, so the loop runs until the
        // component's queue is drained.
        for (int32_t q = first; q < pixelCount; ++q) {
            const int16_t x = pixels[q].x;
            const int16_t y = pixels[q].y;
            record.left = std::min(record.left, x);
            record.right = std::max(record.right, x);
            record.top = std::min(record.top, y);
            record.bottom = std::max(record.bottom, y);
            // Above, below, right, left: the order the queue takes them in.
            const int32_t at = y * w + x;
            if (y > 0) {
                reach(at - w, x, y - 1);
            }
            if (y < h - 1) {
                reach(at + w, x, y + 1);
            }
            if (x < w - 1) {
                reach(at + 1, x + 1, y);
            }
            if (x > 0) {
                reach(at - 1, x - 1, y);
            }
        }
        record.pixelCount = pixelCount - first;
        // Every component gets a work record, including those about to be erased.
        work[pipeline.blobCount++] = record;
        const int32_t height = record.bottom - record.top + 1;
        // With sizeRef 20, heights 11..100 are kept; 10 or less, or over 100, are cleared.
        if (height <= sizeRef / 2 || height > 5 * sizeRef) {
            for (int32_t q = first; q < pixelCount; ++q) {
                image[pixels[q].y * w + pixels[q].x] = 0;
            }
        } else {
            kept[pipeline.keptBlobCount++] = {record.left,   record.top, record.right,
                                              record.bottom, label,      0};
        }
        ++label;
    }
    // Queued pixels of kept blobs go back to 1; erased blobs stay 0.
    for (int32_t i = 0; i < size; ++i) {
        image[i] = image[i] == kReached ? 1 : image[i];
    }
    return 0;
}

} // namespace lpr
