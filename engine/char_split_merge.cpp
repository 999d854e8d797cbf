/*
 * Repairs a selected line of kept blobs against the cleaned crop. SplitMergeCharBlobs copies the
 * rows spanned by the flagged boxes, plus a row each way, into stack B. SplitPass then drops blobs
 * outside that band or far too wide, and cuts or stretches blobs too wide for the median width;
 * GapPass fills gaps between neighbours with one box, or two for wide gaps. Each pass is followed
 * by a sort by left edge, since both compare a blob with its neighbours. Cuts fall at the column
 * with the fewest character pixels near the middle, from a column profile taken on stack A and
 * released before the next blob.
 */
#include "engine/char_split_merge.h"

#include <algorithm>
#include <cstring>

#include "engine/char_box_relations.h"

namespace lpr {

namespace {

// Boxes this much wider than tall (or wider) count as character-shaped in the gap pass.
constexpr double kMinShapeRatio = 0.333;
// A gap at most this share of the lower neighbour's height (bottom minus top) lets a pair in even
// when the boxes are not both character-shaped.
constexpr double kMaxGapToHeight = 0.48;

// num / den >= limit, with the division's infinities and NaN as the floating point gives.
bool RatioAtLeast(int32_t num, int32_t den, double limit) {
    // A zero denominator gives what the division would: positive over zero is infinite and passes,
    // while zero over zero (NaN) and negative over zero fail.
    if (den == 0) {
        return num > 0;
    }
    return static_cast<double>(num) / den >= limit;
}

bool RatioAtMost(int32_t num, int32_t den, double limit) {
    // Only a negative numerator over zero, minus infinity, passes here.
    if (den == 0) {
        return num < 0;
    }
    return static_cast<double>(num) / den <= limit;
}

// The column within a third of a median width of c whose count is smallest (the first on
// ties, counts from kProfileCeiling up ignored); c when none. profile[x - origin + 1]
// belongs to column x, size entries.
int32_t WeakestColumn(const int32_t *profile, int32_t size, int32_t origin, int32_t c,
                      int32_t medianW) {
    int32_t pos = c;
    int32_t least = kProfileCeiling;
    // The window is c - medianW / 3 through c + medianW / 3 - 1, e.g. medianW 12 gives c - 4 to c
    // + 3; strict less-than keeps the first of equal counts.
    for (int32_t x = c - medianW / 3; x <= c + medianW / 3 - 1; ++x) {
        const int32_t index = x - origin + 1;
        if (index >= 0 && index < size && profile[index] < least) {
            least = profile[index];
            pos = x;
        }
    }
    return pos;
}

struct Char_Band {
    const uint8_t *rows; // rows top .. bottom - 1 of the cleaned image
    // top and bottom are crop rows; rows holds only the bottom - top rows from top, each width
    // bytes long.
    int32_t top;
    int32_t bottom;
    int32_t width;
};

// Column counts of one blob's pixels inside the band rows, into profile (w + 2 entries).
void BlobProfile(const Kept_Blob &blob, const Char_Band &band, const Pipeline_State &pipeline,
                 int32_t *profile, int32_t size) {
    std::fill(profile, profile + size, 0);
    // A label naming no labelled blob leaves the profile all zero.
    if (blob.label == 0 || blob.label > pipeline.blobCount) {
        return;
    }
    const auto *work = static_cast<const Blob_Work_Record *>(pipeline.blobWorkBoxes);
    const auto *pixels = static_cast<const Blob_Pixel *>(pipeline.pixelLists);
    const Blob_Work_Record &record = work[blob.label - 1];
    // Pixels count only within both the blob's rows and the band rows, ends included; index x -
    // left + 1 leaves entries 0 and w + 1 as margins.
    const int32_t fromRow = std::max<int32_t>(blob.top, band.top);
    const int32_t toRow = std::min<int32_t>(blob.bottom, band.bottom);
    for (int32_t p = 0; p < record.pixelCount; ++p) {
        const Blob_Pixel &pixel = pixels[record.firstPixel + p];
        const int32_t index = pixel.x - blob.left + 1;
        if (pixel.y >= fromRow && pixel.y <= toRow && index >= 0 && index < size) {
            ++profile[index];
        }
    }
}

// Column counts of character pixels of the band over columns from .. to.
void GapProfile(const Char_Band &band, int32_t from, int32_t to, int32_t *profile, int32_t size) {
    std::fill(profile, profile + size, 0);
    for (int32_t y = 0; y < band.bottom - band.top; ++y) {
        const uint8_t *row = band.rows + y * band.width;
        // Columns before 0 or past the band's width are skipped; only value 1 counts.
        for (int32_t x = std::max(from, 0); x <= to && x < band.width; ++x) {
            if (row[x] == 1) {
                ++profile[x - from + 1];
            }
        }
    }
}

int32_t WidthRatio(int32_t width, int32_t medianW) {
    // Width over median in 16.16 fixed point, e.g. 15 over 10 gives 98304; a zero median gives 0.
    return medianW == 0 ? 0 : width * 65536 / medianW;
}

void SplitPass(Kept_Blob_List *list, int32_t medianW, const Char_Band &band,
               Engine_Settings *settings) {
    Work_Arena *arena = &settings->arena;
    int32_t i = 0;
    while (i < list->count) {
        Kept_Blob &blob = list->items[i];
        if (blob.label == kAssembledLabel) {
            ++i;
            continue;
        }
        // Removal shifts the next blob into position i, so i stays.
        if (blob.top >= band.bottom || blob.bottom <= band.top) {
            RemoveKeptBlob(list, i);
            continue;
        }
        const int32_t w = blob.right - blob.left + 1;
        const int32_t q = WidthRatio(w, medianW);
        if (q >= kDropFrom) {
            RemoveKeptBlob(list, i);
            continue;
        }
        if (q < kSplitFrom) {
            ++i;
            continue;
        }
        const int32_t size = w + 2;
        auto *profile = static_cast<int32_t *>(ArenaAllocA(4 * size, arena));
        if (profile == nullptr) {
            ++i;
            continue;
        }
        BlobProfile(blob, band, *settings->pipeline, profile, size);
        // The short circuit on atEnd keeps items[i - 1] and items[i + 1] from being read for the
        // first or last blob.
        const bool atEnd = i == 0 || i == list->count - 1;
        int32_t step = 1;
        // At an end, or with neighbours more than two median widths apart, the blob is duplicated
        // and cut at its weakest column, which goes to neither half; otherwise it is stretched
        // from the previous blob's right edge to the next one's left edge.
        if (atEnd || list->items[i + 1].left - list->items[i - 1].right > 2 * medianW) {
            // With the list full the blob stays as it is.
            if (InsertKeptBlob(list, i + 1, list->items[i])) {
                Kept_Blob &first = list->items[i];
                const int32_t c = (first.left + first.right) / 2;
                const int32_t pos = WeakestColumn(profile, size, first.left, c, medianW);
                first.right = Saturate16(pos - 1);
                list->items[i + 1].left = Saturate16(pos + 1);
                step = 2; // the new record is not examined
            }
        } else {
            blob.left = list->items[i - 1].right;
            blob.right = list->items[i + 1].left;
        }
        ArenaReleaseA(profile, arena);
        i += step;
    }
}

void GapPass(Kept_Blob_List *list, int32_t medianW, const Char_Band &band,
             Engine_Settings *settings) {
    Work_Arena *arena = &settings->arena;
    int32_t i = 0;
    while (i + 1 < list->count) {
        // Copies, since the insertions below shift the list.
        const Kept_Blob blob = list->items[i];
        const Kept_Blob next = list->items[i + 1];
        if (blob.label == kAssembledLabel) {
            ++i;
            continue;
        }
        // Columns strictly between the boxes, e.g. right 40 and left 46 give 5.
        const int32_t gap = next.left - blob.right - 1;
        const int32_t hmin = std::min(blob.bottom - blob.top, next.bottom - next.top);
        // Both boxes need width over height of at least 0.333, e.g. 7 over 20 qualifies and 6 over
        // 20 does not.
        const bool shaped =
            RatioAtLeast(next.right - next.left, next.bottom - next.top, kMinShapeRatio) &&
            RatioAtLeast(blob.right - blob.left, blob.bottom - blob.top, kMinShapeRatio);
        const int32_t q = WidthRatio(gap, medianW);
        if (!(shaped || RatioAtMost(gap, hmin, kMaxGapToHeight)) || q < kGapFrom ||
            q >= kTwoGapBelow) {
            ++i;
            continue;
        }
        const int32_t size = gap + 2;
        auto *profile = static_cast<int32_t *>(ArenaAllocA(4 * size, arena));
        if (profile == nullptr) {
            ++i;
            continue;
        }
        GapProfile(band, blob.right + 1, next.left - 1, profile, size);
        // The filler keeps the left blob's rows and label and covers exactly the gap.
        Kept_Blob filler = blob;
        filler.left = Saturate16(blob.right + 1);
        filler.right = Saturate16(next.left - 1);
        int32_t step = 1;
        // A gap up to two median widths gets one filler; a wider one is cut at its weakest column
        // into two, only when both fit, otherwise nothing is inserted.
        if (gap <= 2 * medianW) {
            if (InsertKeptBlob(list, i + 1, filler)) {
                step = 2;
            }
        } else if (list->count + 2 <= list->capacity) {
            const int32_t c = (blob.right + next.left) / 2;
            const int32_t pos = WeakestColumn(profile, size, blob.right + 1, c, medianW);
            Kept_Blob second = filler;
            filler.right = Saturate16(pos - 1);
            second.left = Saturate16(pos + 1);
            InsertKeptBlob(list, i + 1, filler);
            InsertKeptBlob(list, i + 2, second);
            // The step skips the inserted records.
            step = 3;
        }
        ArenaReleaseA(profile, arena);
        i += step;
    }
}

} // namespace

int32_t SplitMergeCharBlobs(Kept_Blob_List *list, int32_t medianW, const uint8_t *flags,
                            Engine_Settings *settings) {
    const Pipeline_State &pipeline = *settings->pipeline;
    const int32_t w = pipeline.cropWidth;
    const int32_t h = pipeline.cropHeight;
    int32_t top = INT32_MAX;
    int32_t bottom = INT32_MIN;
    for (int32_t i = 0; i < list->count; ++i) {
        if (flags[i]) {
            top = std::min<int32_t>(top, list->items[i].top);
            bottom = std::max<int32_t>(bottom, list->items[i].bottom);
        }
    }
    // No flagged box leaves top above bottom.
    if (top > bottom) {
        return 0; // no character-like box to take the band from
    }
    // One row of margin each way within the crop: flagged rows 8 to 30 in a 40-row crop give top 7
    // and bottom 31, so rows 7 to 30 are copied.
    bottom = bottom + 1 < h ? bottom + 1 : h - 1;
    top = top - 1 >= 1 ? top - 1 : 0;
    const int32_t bandRows = std::max(bottom - top, 0);
    // At least one byte is asked for, so an empty band still gets a block.
    auto *rows = static_cast<uint8_t *>(ArenaAllocB(std::max(bandRows * w, 1), &settings->arena));
    if (rows == nullptr) {
        return 0;
    }
    std::memcpy(rows, pipeline.cropCleaned + top * w, static_cast<size_t>(bandRows * w));
    const Char_Band band{rows, top, bottom, w};
    SplitPass(list, medianW, band, settings);
    SortByLeft(list->items, list->count);
    GapPass(list, medianW, band, settings);
    SortByLeft(list->items, list->count);
    ArenaReleaseB(rows, &settings->arena);
    // Returns 0 whether or not the passes ran.
    return 0;
}

} // namespace lpr
