/*
 * Finds plate candidates in the working image, then reads each one several times and keeps the
 * best reading per result slot; afterwards each slot becomes a plate record. For each candidate it
 * copies the grey crop into arena buffers and measures the red character columns once. It then
 * runs binarisation attempts, each followed by character extraction. An accepted reading replaces
 * the slot's reading when BetterPlateResult prefers it, and the slot then also keeps that
 * reading's two-level crop in the pipeline's kept crops. The pipeline's recordCount carries the
 * capacity in and the record count out. Its plateFound tells whether any reading was kept.
 */
#include "engine/candidate_recognition.h"

#include <cstdlib>
#include <cstring>

#include "engine/binarize.h"
#include "engine/char_segmentation.h"
#include "engine/colour_analysis.h"
#include "engine/driver_stages.h"
#include "engine/plate_colour.h"
#include "engine/plate_locator.h"
#include "engine/source_pixels.h"

namespace lpr {
namespace {

// A red pixel counts when red stands this far above the mean of green and blue.
constexpr int32_t kRedExcessMinimum = 14;
// Bytes of a plate record's text before its NUL.
constexpr int32_t kRecordTextLength = kPlateTextBytes - 1;

static_assert(kSlotBoxes >= kMaxCharBoxes, "a slot keeps every box of a reading");

// The best reading of one result slot.
struct Result_Slot {
    // GBK text built by BuildText, NUL-terminated. It is empty until a reading is kept, so a
    // slot's first reading is compared against "".
    char text[kSlotTextBytes];
    // Character boxes in crop pixels; only the first boxCount are valid.
    PlateRECT boxes[kSlotBoxes];
    int32_t boxCount;
    int32_t candidate; // index in the pass's candidates
};

// Score used when two readings have the same text. For example, mean confidence 80, fit 50 and
// width 100 give 80 + 50 + 1.2 × 100 = 250.
float ReadingTotal(const Plate_Detail &d) {
    return d.meanConfidence + d.fitScore + kTextWidthWeight * static_cast<float>(d.textWidth);
}

// Bounds charCount to 0..kMaxDetailCodes, so loops over codes stay inside the array even for a
// negative or oversized count.
int32_t ClampedCharCount(const Plate_Detail &d) {
    if (d.charCount < 0)
        return 0;
    return d.charCount < kMaxDetailCodes ? d.charCount : kMaxDetailCodes;
}

// The attempt's GBK text, whole characters only, within the slot's bytes.
void BuildText(const Plate_Detail &detail, char text[kSlotTextBytes]) {
    int32_t length = 0;
    char bytes[2];
    for (int32_t i = 0; i < ClampedCharCount(detail); ++i) {
        const int32_t n = AppendCharCode(detail.codes[i].code, bytes);
        // Stops at the first character that would leave no room for the NUL, so a two-byte
        // character is never split. With 18 of the 19 usable bytes filled, a two-byte character
        // ends the text at 18.
        if (length + n > kSlotTextBytes - 1)
            break;
        std::memcpy(text + length, bytes, static_cast<size_t>(n));
        length += n;
    }
    text[length] = '\0';
}

// Copies a GBK text into a plate record's text, cut after the last whole character that
// fits.
void CopyRecordText(const char *text, char out[kPlateTextBytes]) {
    int32_t length = 0;
    while (text[length] != '\0') {
        // A byte of 0x81 or more is taken as a lead byte with its trail only when a byte follows.
        // A lone lead byte before the NUL counts as one byte.
        const int32_t n =
            static_cast<uint8_t>(text[length]) >= 0x81 && text[length + 1] != '\0' ? 2 : 1;
        if (length + n > kRecordTextLength)
            break;
        length += n;
    }
    std::memcpy(out, text, static_cast<size_t>(length));
    // length is at most kPlateTextBytes - 1, so this zero fill always writes the terminator and
    // pads the rest.
    std::memset(out + length, 0, static_cast<size_t>(kPlateTextBytes - length));
}

// Keeps the current two-level crop as the slot's kept crop; the buffer grows when needed.
// Returns false when the heap refused it (the slot then keeps no crop).
bool KeepCrop(Kept_Crop *kept, const uint8_t *twoLevel, int32_t width, int32_t height) {
    const int32_t bytes = width * height;
    // The buffer is reused when it is large enough and replaced only when it is too small. After a
    // refused allocation, capacity is 0, so the next call tries again.
    if (kept->capacity < bytes) {
        std::free(kept->pixels);
        kept->pixels = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bytes)));
        kept->capacity = kept->pixels != nullptr ? bytes : 0;
    }
    if (kept->pixels == nullptr) {
        kept->width = kept->height = 0;
        return false;
    }
    std::memcpy(kept->pixels, twoLevel, static_cast<size_t>(bytes));
    kept->width = width;
    kept->height = height;
    return true;
}

void CopyCandidateGrey(const Pipeline_State &p, const Plate_Area &candidate, int32_t cw, int32_t ch,
                       uint8_t *out) {
    // Packs the candidate's rows, which are greyWidth apart in the grey image, into a cw-wide
    // buffer. The caller has checked that the rectangle lies inside the image.
    for (int32_t y = 0; y < ch; ++y) {
        std::memcpy(out + static_cast<size_t>(y) * cw,
                    p.greyImage + static_cast<size_t>(candidate.top + y) * p.greyWidth +
                        candidate.left,
                    static_cast<size_t>(cw));
    }
}

// Colour class of a black plate, or of one whose class colour could not settle, by the
// colour of its characters: coloured characters mean a blue plate.
bool CharactersColoured(const uint8_t *twoLevelCrop, const Plate_Area *candidate,
                        const PlateRECT *boxes, int32_t boxCount, Engine_Settings *settings) {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    SampleCharColour(twoLevelCrop, candidate, boxes, boxCount, &r, &g, &b, settings);
    // Any class other than kCharNeutral counts as coloured.
    return ClassifyCharColour(r, g, b) != kCharNeutral;
}

} // namespace

// Codes hold the lead byte low and the trail byte high, as Gbk in char_classes.cpp packs them. An
// ASCII code such as '7' (0x0037) has high byte 0 and writes one byte.
int32_t AppendCharCode(uint16_t code, char *out) {
    out[0] = static_cast<char>(code & 0xFF);
    const uint8_t high = static_cast<uint8_t>(code >> 8);
    if (high >= 0xA1) {
        out[1] = static_cast<char>(high);
        return 2;
    }
    return 1;
}

bool BetterPlateResult(const Plate_Detail *newer, const Plate_Detail *older, bool sameText) {
    // Against a fresh slot's all-zero detail, the newer reading wins whenever its own total is
    // positive.
    if (sameText)
        return ReadingTotal(*newer) > ReadingTotal(*older);
    float newSum = 0.0f;
    float oldSum = 0.0f;
    // Only positions whose codes differ add confidence, so characters the two readings share
    // cancel out. For example, one differing character at 90 against 60 with equal fit and width
    // favours the newer reading by 30.
    for (int32_t i = 0; i < ClampedCharCount(*newer); ++i) {
        if (newer->codes[i].code != older->codes[i].code) {
            newSum += static_cast<float>(newer->codes[i].confidence);
            oldSum += static_cast<float>(older->codes[i].confidence);
        }
    }
    // Width weighs 1.2 / 5 = 0.24 here, against 1.2 when the texts are equal.
    const float newTotal =
        newSum + newer->fitScore + static_cast<float>(newer->textWidth) * kTextWidthWeight / 5.0f;
    const float oldTotal =
        oldSum + older->fitScore + static_cast<float>(older->textWidth) * kTextWidthWeight / 5.0f;
    return newTotal > oldTotal;
}

void UnionCharBoxes(const PlateRECT *boxes, int32_t count, const Plate_Area *candidate,
                    int32_t out[4]) {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // The first box seeds all four edges. With count 0 the result is the candidate's top-left
    // corner. Boxes {2,3,10,20} and {12,4,18,21} in a candidate at left 100, top 50 give
    // {102,53,118,71}.
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0 || boxes[i].left < left)
            left = boxes[i].left;
        if (i == 0 || boxes[i].top < top)
            top = boxes[i].top;
        if (i == 0 || boxes[i].right > right)
            right = boxes[i].right;
        if (i == 0 || boxes[i].bottom > bottom)
            bottom = boxes[i].bottom;
    }
    out[0] = left + candidate->left;
    out[1] = top + candidate->top;
    out[2] = right + candidate->left;
    out[3] = bottom + candidate->top;
}

int32_t RedColumnSpans(const int32_t *profile, int32_t width, float threshold, int32_t (*spans)[2],
                       int32_t maxSpans) {
    // Leading columns at or above the threshold are skipped. A run touching the left edge has no
    // rising edge, so it never opens a span.
    int32_t x = 0;
    while (x < width && static_cast<float>(profile[x]) >= threshold)
        ++x;
    int32_t count = 0;
    int32_t start = -1;
    // x stops at width - 2 so that profile[x + 1] stays in range. Columns exactly equal to the
    // threshold neither open nor close a span.
    for (; x <= width - 2 && count < maxSpans; ++x) {
        const float here = static_cast<float>(profile[x]);
        const float next = static_cast<float>(profile[x + 1]);
        // Example with threshold 10: column 0 is 5, columns 1..9 are 20 and column 10 is 3. x = 0
        // opens at 1, x = 9 closes at 10, and the length of 9 keeps {1,10}.
        if (here < threshold && threshold < next) {
            start = x + 1;
        } else if (here > threshold && threshold > next && start >= 0) {
            const int32_t end = x + 1;
            const int32_t length = end - start;
            // Runs narrower than 9 or wider than 24 columns are dropped but still close the open
            // span.
            if (length >= kRedSpanMinColumns && length <= kRedSpanMaxColumns) {
                spans[count][0] = start;
                spans[count][1] = end;
                ++count;
            }
            start = -1;
        }
    }
    return count;
}

bool RedColumnProfile(const Plate_Area *candidate, int32_t cw, int32_t ch,
                      Engine_Settings *settings, int32_t *profile, float *threshold) {
    const Pipeline_State &p = *settings->pipeline;
    const Source_View view = MakeSourceView(*settings);
    std::memset(profile, 0, sizeof(int32_t) * static_cast<size_t>(cw));
    int64_t total = 0;
    int64_t counted = 0;
    auto add = [&](int32_t x, int32_t r, int32_t g, int32_t b) {
        // The red excess is red minus the mean of green and blue. A pixel adds only when that
        // excess passes kRedExcessMinimum and red exceeds both other channels.
        const int32_t d = r - (g + b) / 2;
        if (d > kRedExcessMinimum && g < r && b < r) {
            profile[x] += d;
            total += d;
            ++counted;
        }
    };
    // Packed pixels of a row lie a fixed step apart: read them along the row.
    const bool packed = view.layout != kPixelLayoutYUV;
    // In BGR order red is the third byte and blue the first.
    const bool swapped = view.layout == kPixelLayoutBGR;
    // Working column x reads the source pixel at x × scale, three bytes each.
    const int64_t step = static_cast<int64_t>(view.scale) * 3;
    for (int32_t y = 0; y < ch; ++y) {
        const int32_t row = candidate->top + y;
        if (row <= 0 || row >= p.greyHeight)
            continue;
        if (packed) {
            const uint8_t *px = view.pixels + SourceRowOf(view, row) * view.stride +
                                static_cast<int64_t>(candidate->left) * step;
            for (int32_t x = 0; x < cw; ++x, px += step) {
                add(x, swapped ? px[2] : px[0], px[1], swapped ? px[0] : px[2]);
            }
            continue;
        }
        // YUV sources are read sample by sample and converted to RGB before the same test.
        for (int32_t x = 0; x < cw; ++x) {
            int32_t yuv[3];
            ReadSourceSamples(view, candidate->left + x, row, yuv);
            uint8_t r;
            uint8_t g;
            uint8_t b;
            YuvToRgb(static_cast<uint8_t>(yuv[0]), static_cast<uint8_t>(yuv[1]),
                     static_cast<uint8_t>(yuv[2]), &r, &g, &b);
            add(x, r, g, b);
        }
    }
    if (counted == 0) {
        *threshold = 0.0f;
        return false;
    }
    *threshold =
        (static_cast<float>(ch) / 7.0f) * static_cast<float>(total) / static_cast<float>(counted);
    return true;
}

void SettleColourClass(const uint8_t *twoLevelCrop, Plate_Area *candidate, const PlateRECT *boxes,
                       int32_t boxCount, Engine_Settings *settings, int32_t *colourClass,
                       int32_t *plateType) {
    // The undetermined class is resolved first, so a resolved black plate can still turn blue
    // through its character colour. Green is mapped last and leaves plateType unchanged.
    int32_t cls = *colourClass;
    if (cls == kPlateColourUndetermined)
        cls = ResolvePlateColour(candidate, settings);
    if (cls == kPlateColourBlack &&
        CharactersColoured(twoLevelCrop, candidate, boxes, boxCount, settings)) {
        cls = kPlateColourBlue;
        *plateType = kPlateTypeBlue;
    }
    if (cls == kPlateColourGreen)
        cls = kPlateColourBlue;
    *colourClass = cls;
}

int32_t RecognizeCandidates(int32_t minWidth, int32_t maxWidth, VX_RECT *region, int32_t halfSize,
                            Engine_Settings *settings) {
    Pipeline_State *p = settings->pipeline;
    Work_Arena *arena = &settings->arena;
    // The capacity is clamped to kMaxResultSlots so that slots is never indexed past its end.
    int32_t capacity = *p->recordCount;
    if (capacity > kMaxResultSlots)
        capacity = kMaxResultSlots;

    Plate_Area candidates[kMaxCandidates];
    // Enters as the array's capacity.
    int32_t candidateCount = kMaxCandidates;
    LocatePlates(minWidth, maxWidth, candidates, &candidateCount, region, settings);
    if (*p->plateFound == 0 || capacity < 1) {
        *p->recordCount = 0;
        return 0;
    }

    *p->plateFound = 0;
    Result_Slot slots[kMaxResultSlots];
    for (Result_Slot &slot : slots)
        slot.text[0] = '\0';
    int32_t results = 0;

    for (int32_t c = 0; c < candidateCount && results < capacity; ++c) {
        Plate_Area *candidate = &candidates[c];
        // results advances only after some accepted attempt. A candidate without one leaves the
        // same slot to the next candidate.
        Result_Slot &slot = slots[results];
        Plate_Detail &slotDetail = p->slotDetails[results];
        // Zeroed, so the first accepted reading competes against an all-zero detail.
        std::memset(&slotDetail, 0, sizeof(slotDetail));
        bool produced = false;
        const int32_t attempts = BinarizeAttempts(candidate->colourClass);

        const int32_t cw = candidate->right - candidate->left;
        const int32_t ch = candidate->bottom - candidate->top;
        // Empty or out-of-image candidates are skipped before any allocation and take no slot.
        if (cw > p->greyWidth || ch > p->greyHeight || cw < 1 || ch < 1 || candidate->left < 0 ||
            candidate->top < 0 || candidate->right > p->greyWidth ||
            candidate->bottom > p->greyHeight) {
            continue;
        }

        const int32_t cropBytes = cw * ch;
        uint8_t *cropGrey = static_cast<uint8_t *>(ArenaAllocB(cropBytes, arena));
        uint8_t *cropTwoLevel = static_cast<uint8_t *>(ArenaAllocB(cropBytes, arena));
        uint8_t *cropCleaned = static_cast<uint8_t *>(ArenaAllocB(cropBytes, arena));
        uint8_t *cropWork = static_cast<uint8_t *>(ArenaAllocB(cropBytes, arena));
        int32_t *profile =
            static_cast<int32_t *>(ArenaAllocA(cw * static_cast<int32_t>(sizeof(int32_t)), arena));
        // A failed allocation releases what was taken and ends the pass. Slots filled so far still
        // become records.
        if (cropGrey == nullptr || cropTwoLevel == nullptr || cropCleaned == nullptr ||
            cropWork == nullptr || profile == nullptr) {
            ArenaReleaseA(profile, arena);
            ArenaReleaseB(cropGrey, arena);
            break;
        }
        // Attached before the attempts and detached after them, in that order, once per candidate.
        AttachCandidateCrop(p, candidate, {cropGrey, cropTwoLevel, cropCleaned, cropWork}, cw, ch);

        int32_t spans[kMaxRedSpans][2];
        int32_t spanCount = 0;
        float threshold = 0.0f;
        // The spans are measured once per candidate and shared by all attempts. The profile is
        // released at once.
        if (RedColumnProfile(candidate, cw, ch, settings, profile, &threshold))
            spanCount = RedColumnSpans(profile, cw, threshold, spans, kMaxRedSpans);
        ArenaReleaseA(profile, arena);

        for (int32_t attempt = 0; attempt < attempts; ++attempt) {
            // Each attempt starts from a fresh copy of the candidate's grey pixels.
            CopyCandidateGrey(*p, *candidate, cw, ch, cropGrey);
            if (BinarizePlate(attempt, settings) != 0)
                continue;
            PlateRECT boxes[kSlotBoxes];
            // Enters as the capacity of boxes.
            int32_t boxCount = kSlotBoxes;
            ExtractPlateChars(boxes, &boxCount, halfSize, settings, candidate->twoRow, spans,
                              spanCount);
            // Rejected readings do not count as produced.
            if (p->textAccepted == 0 || p->tooNarrow != 0)
                continue;
            char text[kSlotTextBytes];
            BuildText(p->attemptDetail, text);
            const bool same = std::strcmp(text, slot.text) == 0;
            if (BetterPlateResult(&p->attemptDetail, &slotDetail, same)) {
                *p->plateFound = 1;
                slotDetail = p->attemptDetail;
                std::memcpy(slot.text, text, sizeof(text));
                // boxCount is clamped to 0..kSlotBoxes before the copy.
                slot.boxCount = boxCount < 0 ? 0 : (boxCount < kSlotBoxes ? boxCount : kSlotBoxes);
                std::memcpy(slot.boxes, boxes,
                            sizeof(PlateRECT) * static_cast<size_t>(slot.boxCount));
                slot.candidate = c;
                // The kept crop is stored by slot index. If the heap refuses it, the crop has zero
                // size and the colour step falls back later.
                KeepCrop(&p->keptCrops[results], cropTwoLevel, cw, ch);
            }
            // Set for any accepted attempt, whether or not it replaced the slot's reading.
            produced = true;
        }
        if (produced)
            ++results;
        ArenaReleaseB(cropGrey, arena);
        DetachCandidateCrop(p);
    }

    // Records are written only when a reading was kept, but recordCount still receives results.
    if (*p->plateFound != 0) {
        for (int32_t i = 0; i < results; ++i) {
            const Result_Slot &slot = slots[i];
            const Plate_Detail &detail = p->slotDetails[i];
            Plate_Area *candidate = &candidates[slot.candidate];
            Plate_Record &record = p->records[i];
            CopyRecordText(slot.text, record.text);
            int32_t rect[4];
            UnionCharBoxes(slot.boxes, slot.boxCount, candidate, rect);
            // A half-size working image doubles the coordinates, so {102,53,118,71} becomes
            // {204,106,236,142}.
            const int32_t s = halfSize != 0 ? 2 : 1;
            record.left = rect[0] * s;
            record.top = rect[1] * s;
            record.right = rect[2] * s;
            record.bottom = rect[3] * s;
            record.plateType = detail.plateType;
            // Truncated mean, so fit 70 and low-confidence mean 81 give 75.
            record.score = static_cast<int32_t>((detail.fitScore + detail.lowConfidenceMean) / 2.0);
            record.colourClass = detail.colourClass;
            const Kept_Crop &kept = p->keptCrops[i];
            // The kept crop is the two-level image of this slot's own best reading.
            const uint8_t *crop = kept.pixels != nullptr &&
                                          kept.width == candidate->right - candidate->left &&
                                          kept.height == candidate->bottom - candidate->top
                                      ? kept.pixels
                                      : nullptr;
            // Without a crop that matches the candidate's size, only green is reported as blue.
            if (crop != nullptr) {
                SettleColourClass(crop, candidate, slot.boxes, slot.boxCount, settings,
                                  &record.colourClass, &record.plateType);
            } else if (record.colourClass == kPlateColourGreen) {
                record.colourClass = kPlateColourBlue;
            }
        }
    }
    *p->recordCount = results;
    return 0;
}

} // namespace lpr
