#include "engine/char_blobs.h"

#include <algorithm>
#include <cstring>

namespace lpr {

namespace {

constexpr uint8_t kReached = 2;

} // namespace

bool InsertKeptBlob(Kept_Blob_List *list, int32_t at, const Kept_Blob &blob) {
    if (list->count >= list->capacity || at < 0 || at > list->count) {
        return false;
    }
    std::memmove(list->items + at + 1, list->items + at,
                 sizeof(Kept_Blob) * static_cast<size_t>(list->count - at));
    list->items[at] = blob;
    ++list->count;
    return true;
}

void RemoveKeptBlob(Kept_Blob_List *list, int32_t at) {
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
    for (int32_t y = std::max<int32_t>(position[1], 0); y < h; ++y) {
        const uint8_t *row = pipeline.cropWork + y * w;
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
    uint8_t *image = pipeline.cropWork;
    auto *work = static_cast<Blob_Work_Record *>(pipeline.blobWorkBoxes);
    auto *kept = static_cast<Kept_Blob *>(pipeline.keptBoxes);
    auto *pixels = static_cast<Blob_Pixel *>(pipeline.pixelLists);
    std::memcpy(image, pipeline.cropCleaned, static_cast<size_t>(w) * static_cast<size_t>(h));
    pipeline.blobCount = 0;
    pipeline.keptBlobCount = 0;
    int32_t pixelCount = 0;
    uint16_t label = 1;
    int16_t start[2] = {0, 0};
    while (label < kAssembledLabel) {
        FindFirstSetPixel(start, settings);
        if (start[0] < 0) {
            break;
        }
        // Breadth first: the component's part of the pixel list is the queue.
        const int32_t first = pixelCount;
        image[start[1] * w + start[0]] = kReached;
        pixels[pixelCount++] = {start[0], start[1]};
        Blob_Work_Record record{start[0], start[1], start[0], start[1], 0, first, label};
        for (int32_t q = first; q < pixelCount; ++q) {
            const int32_t x = pixels[q].x;
            const int32_t y = pixels[q].y;
            record.left = std::min<int16_t>(record.left, pixels[q].x);
            record.right = std::max<int16_t>(record.right, pixels[q].x);
            record.top = std::min<int16_t>(record.top, pixels[q].y);
            record.bottom = std::max<int16_t>(record.bottom, pixels[q].y);
            const int32_t next[4][2] = {{x, y - 1}, {x, y + 1}, {x + 1, y}, {x - 1, y}};
            for (const auto &n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || image[n[1] * w + n[0]] != 1) {
                    continue;
                }
                image[n[1] * w + n[0]] = kReached;
                pixels[pixelCount++] = {static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1])};
            }
        }
        record.pixelCount = pixelCount - first;
        work[pipeline.blobCount++] = record;
        const int32_t height = record.bottom - record.top + 1;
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
    const int32_t size = w * h;
    for (int32_t i = 0; i < size; ++i) {
        if (image[i] == kReached) {
            image[i] = 1;
        }
    }
    return 0;
}

} // namespace lpr
