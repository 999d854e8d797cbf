/*
 * Runs the character stage for one candidate and one attempt. ExtractPlateChars clears frame runs,
 * labels blobs into three crop-sized blocks of stack B, and hands over to SegmentPlateChars, which
 * sorts the kept blobs, takes its work buffers and calls FitCharLine. FitCharLine selects one line
 * of blobs and measures its medians. It then flags character-like boxes, splits and fills them
 * unless told not to, reshapes short and narrow boxes, and fits a layout whose score and text
 * width decide acceptance. Only an accepted fit within the caller's room is copied out and read by
 * RecognizePlateChars; stack B goes back to a mark before each driver returns.
 */
#include "engine/char_segmentation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/binarize.h"
#include "engine/char_box_relations.h"
#include "engine/char_line.h"
#include "engine/char_split_merge.h"
#include "engine/layout_fitting.h"
#include "engine/plate_text_reading.h"

namespace lpr {

namespace {

// Extra room of the selected list over the kept blobs (for the boxes split and filled in).
constexpr int32_t kSelectedExtraRoom = 50;
// Extra room of the fit input over the selected boxes.
constexpr int32_t kFitInputExtraRoom = 5;
// Blobs taller than this share of a two-row candidate's character span are frame parts.
constexpr double kTwoRowTallestShare = 0.85;
// Boxes lower than this share of the median height are stretched to the line.
constexpr double kShortBoxShare = 0.8;

// A one-row line needs five boxes and a two-row candidate four; the same minimum is checked on the
// kept blobs, after selection and after the split pass.
int32_t MinimumBoxes(bool twoRow) {
    return twoRow ? 4 : 5;
}

// Removes the blobs of a two-row candidate that span most of its characters' height.
int32_t DropTallBlobs(Kept_Blob *blobs, int32_t n) {
    int32_t top = INT32_MAX;
    int32_t bottom = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        top = std::min<int32_t>(top, blobs[i].top);
        bottom = std::max<int32_t>(bottom, blobs[i].bottom);
    }
    // The limit rounds 0.85 of the rows spanned by all blobs, e.g. rows 5 to 45 give 40 and a
    // limit of 34, so a blob whose bottom minus top is 36 goes.
    const auto limit = static_cast<int32_t>((bottom - top) * kTwoRowTallestShare + 0.5);
    int32_t i = 0;
    while (i < n) {
        if (blobs[i].bottom - blobs[i].top > limit) {
            // Removal moves the last blob into the gap, so order is lost; SegmentPlateChars sorts
            // by left edge afterwards.
            blobs[i] = blobs[--n];
        } else {
            ++i;
        }
    }
    return n;
}

// Median width and height of the boxes of character shape, median centre of all; false
// when no box has character shape. scratch holds 3 x count values.
bool MeasureLine(const Kept_Blob_List &line, const Char_Ratio_Bounds &bounds, int32_t *scratch,
                 Line_Medians *medians) {
    int32_t *widths = scratch;
    int32_t *heights = scratch + line.count;
    int32_t *centres = scratch + 2 * line.count;
    int32_t shaped = 0;
    for (int32_t i = 0; i < line.count; ++i) {
        const Kept_Blob &b = line.items[i];
        const int32_t w = b.right - b.left + 1;
        const int32_t h = b.bottom - b.top + 1;
        // q is h / w in 16.16 fixed point, the form CharRatioBounds returns, e.g. w 10 and h 20
        // give 131072.
        const int32_t q = w == 0 ? 0 : h * 65536 / w;
        centres[i] = (b.top + b.bottom) / 2;
        if (q >= bounds.lower && q <= bounds.upper) {
            widths[shaped] = w;
            heights[shaped] = h;
            ++shaped;
        }
    }
    if (shaped == 0) {
        return false;
    }
    // Only shaped boxes feed the width and height medians, while centres come from every box;
    // index count / 2 takes the upper middle, e.g. sorted widths 10, 12, 14, 15 give 14.
    std::sort(widths, widths + shaped);
    std::sort(heights, heights + shaped);
    std::sort(centres, centres + line.count);
    *medians = {widths[shaped / 2], heights[shaped / 2], centres[line.count / 2]};
    return true;
}

// Buffers of one segmentation, all from stack B.
struct Line_Work {
    PlateRECT *snapshot; // all kept blobs, room for one more
    int32_t *group;
    int32_t *groupSize;
    Kept_Blob_List selected;
    int32_t *scratch; // 3 values per selected record
    uint8_t *flags;
    // The selected boxes as rectangles for SegmentByLayouts.
    PlateRECT *fitInput;
};

// Picks and repairs the line of characters and fits a layout to it. True when the fit
// scores at least the threshold and the line is wide enough: fitted then holds the boxes,
// grown by a pixel.
bool FitCharLine(Kept_Blob *blobs, int32_t n, bool noSplit, bool twoRow, const int32_t (*hints)[2],
                 int32_t hintCount, Engine_Settings *settings, Line_Work *work, PlateRECT *fitted,
                 int32_t *fittedCount) {
    Pipeline_State &pipeline = *settings->pipeline;
    Plate_Detail &detail = pipeline.attemptDetail;
    const int32_t m0 = MinimumBoxes(twoRow);
    Kept_Blob_List &selected = work->selected;
    SelectCharLine(blobs, n, work->group, work->groupSize, &selected);
    if (selected.count < m0) {
        return false;
    }
    RecoverFirstChar(blobs, n, &selected);

    const bool white = detail.colourClass == kPlateColourWhite;
    const bool looseYellow =
        detail.colourClass == kPlateColourYellow && settings->looseColourOption;
    // The looser lower bound applies only with layout 6 enabled, on a white plate or on a yellow
    // one under the loose colour option.
    const Char_Ratio_Bounds bounds =
        CharRatioBounds(settings->rowStep, (white || looseYellow) && settings->layout6Enable);
    Line_Medians medians{};
    if (!MeasureLine(selected, bounds, work->scratch, &medians) ||
        !FlagCharLike(selected, medians, work->flags)) {
        return false;
    }
    // SplitMergeCharBlobs reads flags by list position, so they must still match selected as
    // FlagCharLike saw it.
    if (!noSplit) {
        SplitMergeCharBlobs(&selected, medians.width, work->flags, settings);
        if (selected.count < m0) {
            return false;
        }
    }
    const int32_t W = pipeline.cropWidth;
    const int32_t H = pipeline.cropHeight;
    // Runs after the split pass, so boxes it inserted are reshaped as well.
    ShapeBoxes(&selected, medians, W, H, white);
    for (int32_t i = 0; i < selected.count; ++i) {
        work->fitInput[i] = BoxOf(selected.items[i]);
    }
    // SegmentByLayouts gets both the repaired selection and the snapshot of all n kept blobs taken
    // before selection.
    SegmentByLayouts(work->fitInput, selected.count, fitted, fittedCount, twoRow ? 2 : 1,
                     work->snapshot, n, settings, hints, hintCount);
    // A zero score makes the threshold test below reject the fit; two-row fits skip this check.
    if (!twoRow && BoxesOverlapTooMuch(fitted, *fittedCount)) {
        detail.fitScore = 0;
    }
    if (*fittedCount <= 0 || detail.fitScore < settings->layoutScoreThreshold) {
        return false;
    }
    // Boxes grow only once accepted, and the text width is taken on the grown boxes.
    GrowCharBoxes(fitted, *fittedCount, W, H);
    detail.textWidth = TextWidth(fitted, *fittedCount, twoRow, detail.layout);
    const int32_t least = twoRow ? settings->minPlateWidth / 2 : settings->minPlateWidth;
    // A two-row line needs only half the minimum plate width, since TextWidth measures its lower
    // row alone.
    if (detail.textWidth < least) {
        pipeline.tooNarrow = 1;
        return false;
    }
    return true;
}

} // namespace

bool FlagCharLike(const Kept_Blob_List &line, const Line_Medians &med, uint8_t *flags) {
    bool any = false;
    for (int32_t i = 0; i < line.count; ++i) {
        const Kept_Blob &b = line.items[i];
        const int32_t hi = b.bottom - b.top;
        const int32_t mi = std::min(hi, med.height);
        // hi is bottom minus top. With a median height of 20, hi 23 passes (15 < 20) and hi 25
        // fails (25 is not below 20); the width test only limits boxes wider than the median, so
        // narrower ones always pass it.
        flags[i] = 5 * std::abs(hi - med.height) < mi &&
                   5 * std::abs((b.top + b.bottom) / 2 - med.centre) < mi &&
                   5 * ((b.right - b.left) - med.width) < med.width;
        any = any || flags[i];
    }
    return any;
}

void ShapeBoxes(Kept_Blob_List *line, const Line_Medians &med, int32_t W, int32_t H, bool white) {
    // The median line's rows, clamped to the crop.
    const int32_t lineBottom = std::min(med.centre + med.height / 2, H - 1);
    const int32_t lineTop = std::max(med.centre - med.height / 2, 0);
    for (int32_t i = 0; i < line->count; ++i) {
        Kept_Blob &b = line->items[i];
        // Short boxes grow to cover the median line but never shrink, as max and min keep any part
        // already beyond it.
        if (b.bottom - b.top + 1 < kShortBoxShare * med.height) {
            b.bottom = static_cast<int16_t>(std::max<int32_t>(b.bottom, lineBottom));
            b.top = static_cast<int16_t>(std::min<int32_t>(b.top, lineTop));
        }
    }
    const int32_t start = white ? std::max(line->count - 5, 0) : 0;
    for (int32_t i = start; i < line->count; ++i) {
        Kept_Blob &b = line->items[i];
        // A narrow box is recentred at the median width: median 10 at centre 50 gives left 46 and
        // right 55, ten columns, clamped to the crop.
        if (2 * (b.right - b.left) < med.width) {
            const int32_t c = (b.left + b.right) / 2;
            b.right = static_cast<int16_t>(std::min(c + (med.width + 1) / 2, W - 1));
            b.left = static_cast<int16_t>(std::max(c - (med.width - 1) / 2, 0));
        }
    }
}

bool BoxesOverlapTooMuch(const PlateRECT *boxes, int32_t count) {
    for (int32_t k = 1; k < count; ++k) {
        const PlateRECT &a = boxes[k - 1];
        const PlateRECT &b = boxes[k];
        // ov is twice the overlap of list neighbours, negative when they are apart. Boxes 10..20
        // and 14..24 overlap by 6, and ov 12 exceeds 10, so the fit is spoilt; 10..20 and 15..25
        // give ov 10 and pass.
        const int32_t ov = 2 * (std::min(b.right, a.right) - std::max(b.left, a.left));
        if (b.right - b.left < ov || a.right - a.left < ov) {
            return true;
        }
    }
    return false;
}

int32_t TextWidth(const PlateRECT *fitted, int32_t count, bool twoRow, int32_t layout) {
    // A two-row plate's width is its lower row's: from box 2 (box 3 under layout 7's three
    // upper boxes).
    const int32_t first = !twoRow ? 0 : layout == 7 ? 3 : 2;
    // A plain difference of edges without adding one; count must exceed first. E.g. first left 20
    // and last right 180 give 160.
    return fitted[count - 1].right - fitted[first].left;
}

Char_Ratio_Bounds CharRatioBounds(int32_t rowStep, bool wideLower) {
    const float step = static_cast<float>(rowStep);
    // For row step 1 the lower bound is about 75268 (about 58884 with wideLower) and the upper
    // about 173572, h / w from about 1.15 (0.90) to 2.65; row step 2 halves both.
    const float a = 1.8985f / step;
    const float b = 0.25f / step;
    const float k = wideLower ? 4.0f : 3.0f;
    return {static_cast<int32_t>((a - k * b) * 65536.0f),
            static_cast<int32_t>((a + 3.0f * b) * 65536.0f)};
}

void GrowCharBoxes(PlateRECT *boxes, int32_t count, int32_t W, int32_t H) {
    for (int32_t i = 0; i < count; ++i) {
        // Clamping keeps boxes at the border inside the W x H crop.
        boxes[i].right = static_cast<int16_t>(std::min(boxes[i].right + 1, W - 1));
        boxes[i].bottom = static_cast<int16_t>(std::min(boxes[i].bottom + 1, H - 1));
        boxes[i].left = static_cast<int16_t>(std::max(boxes[i].left - 1, 0));
        boxes[i].top = static_cast<int16_t>(std::max(boxes[i].top - 1, 0));
    }
}

int32_t SegmentPlateChars(PlateRECT *boxes, int32_t *count, int32_t noSplit,
                          Engine_Settings *settings, int32_t twoRow, const int32_t (*hints)[2],
                          int32_t hintCount) {
    Pipeline_State &pipeline = *settings->pipeline;
    Work_Arena *arena = &settings->arena;
    // *count is the room on entry and is set to 0 at once, so every early return reports no boxes.
    const int32_t capacity = *count;
    *count = 0;
    pipeline.textAccepted = 0;
    pipeline.tooNarrow = 0;
    auto *blobs = static_cast<Kept_Blob *>(pipeline.keptBoxes);
    int32_t n = pipeline.keptBlobCount;
    if (n < MinimumBoxes(twoRow != 0)) {
        return 0;
    }
    if (twoRow) {
        // The pipeline's count follows, so later readers of keptBoxes see the reduced list.
        n = DropTallBlobs(blobs, n);
        pipeline.keptBlobCount = n;
    }
    for (int32_t i = 0; i < n; ++i) {
        blobs[i].used = 0;
    }
    SortByLeft(blobs, n);

    // Everything taken from stack B from here on goes back at the end.
    uint8_t *const mark = arena->topB;
    const int32_t selectedRoom = n + kSelectedExtraRoom;
    Line_Work work{};
    // Sizes are in bytes: 8 per PlateRECT (four int16 fields) and 4 per int32_t; selectedRoom
    // leaves room for boxes the split pass inserts.
    work.snapshot = static_cast<PlateRECT *>(ArenaAllocB(8 * (n + 1), arena));
    work.group = static_cast<int32_t *>(ArenaAllocB(4 * n, arena));
    work.groupSize = static_cast<int32_t *>(ArenaAllocB(4 * (n + 1), arena));
    work.selected = {static_cast<Kept_Blob *>(ArenaAllocB(sizeof(Kept_Blob) * selectedRoom, arena)),
                     0, selectedRoom};
    work.scratch = static_cast<int32_t *>(ArenaAllocB(4 * 3 * selectedRoom, arena));
    work.flags = static_cast<uint8_t *>(ArenaAllocB(selectedRoom, arena));
    work.fitInput =
        static_cast<PlateRECT *>(ArenaAllocB(8 * (selectedRoom + kFitInputExtraRoom), arena));
    // If any block is refused, nothing is read and *count stays 0; the mark is still released.
    if (work.snapshot != nullptr && work.group != nullptr && work.groupSize != nullptr &&
        work.selected.items != nullptr && work.scratch != nullptr && work.flags != nullptr &&
        work.fitInput != nullptr) {
        for (int32_t i = 0; i < n; ++i) {
            work.snapshot[i] = BoxOf(blobs[i]);
        }
        PlateRECT fitted[kMaxFitBoxes]{};
        int32_t fittedCount = 0;
        // A fit with more boxes than the caller's room is discarded whole.
        if (FitCharLine(blobs, n, noSplit != 0, twoRow != 0, hints, hintCount, settings, &work,
                        fitted, &fittedCount) &&
            fittedCount <= capacity) {
            std::copy(fitted, fitted + fittedCount, boxes);
            *count = fittedCount;
            // Codes are cleared so RecognizePlateChars starts from empty records for this attempt.
            std::memset(pipeline.attemptDetail.codes, 0, sizeof(pipeline.attemptDetail.codes));
            RecognizePlateChars(boxes, fittedCount, settings);
        }
    }
    // Returns every stack B block taken since the mark, including any taken inside FitCharLine.
    ArenaReleaseB(mark, arena);
    return 0;
}

int32_t ExtractPlateChars(PlateRECT *boxes, int32_t *count, int32_t /*halfSize*/,
                          Engine_Settings *settings, int32_t twoRow, const int32_t (*hints)[2],
                          int32_t hintCount) {
    Pipeline_State &pipeline = *settings->pipeline;
    Plate_Detail &detail = pipeline.attemptDetail;
    // The whole attempt detail is zeroed; only the colour class carries over, 0 when there is no
    // current candidate.
    std::memset(&detail, 0, sizeof(detail));
    detail.colourClass =
        pipeline.currentCandidate != nullptr ? pipeline.currentCandidate->colourClass : 0;
    pipeline.textAccepted = 0;
    pipeline.tooNarrow = 0;
    const int32_t W = pipeline.cropWidth;
    const int32_t H = pipeline.cropHeight;
    // Crops over 400 x 100, or empty ones, are not read; the bound also caps the per-pixel blocks
    // below.
    if (W > kMaxCharStageWidth || H > kMaxCharStageHeight || W <= 0 || H <= 0) {
        *count = 0;
        return 0;
    }
    RemoveLongRuns(settings, twoRow != 0);
    Work_Arena *arena = &settings->arena;
    uint8_t *const mark = arena->topB;
    const int32_t pixels = W * H;
    pipeline.blobWorkBoxes = ArenaAllocB(kBlobWorkBytesPerPixel * pixels, arena);
    pipeline.keptBoxes = ArenaAllocB(kKeptBlobBytesPerPixel * pixels, arena);
    pipeline.pixelLists = ArenaAllocB(kPixelListBytesPerPixel * pixels, arena);
    if (pipeline.blobWorkBoxes != nullptr && pipeline.keptBoxes != nullptr &&
        pipeline.pixelLists != nullptr) {
        // Single fields (row step 2) label with the reference of 6 instead of 11.
        LabelCharBlobs(settings->rowStep == 2 ? kFieldBlobSizeRef : kBlobSizeRef, settings);
        SegmentPlateChars(boxes, count, 0, settings, twoRow, hints, hintCount);
    } else {
        *count = 0;
    }
    ArenaReleaseB(mark, arena);
    // The pointers are cleared because their blocks went back to the arena at the mark.
    pipeline.blobWorkBoxes = nullptr;
    pipeline.keptBoxes = nullptr;
    pipeline.pixelLists = nullptr;
    return 0;
}

} // namespace lpr
