/*
 * Collects readings of one plate across video frames in the handle's fixed set of slots and turns
 * a finished slot into one voted result. UpdateVideoSlots adds each new record to the first active
 * slot whose opening reading agrees by PlateTextsMatch. It then ages active slots that got nothing
 * and opens free slots for the remaining records, storing a frame copy and a time stamp. Finally
 * it flushes a slot missed more than kMaxSlotMisses times. VoteSlotResult votes the province and
 * each voted byte over that slot's readings, unless a special reading makes the best-scoring
 * reading's text win.
 */
#include "engine/video_slots.h"

#include <cstring>

#include "engine/driver_stages.h"
#include "engine/gbk_table.h"
#include "engine/local_time.h"
#include "engine/result_assembly.h"

namespace lpr {
namespace {

constexpr size_t kResultTextBytes = sizeof(LPR_Result{}.text);

// Compares bytes 7 and 8 of the text with the class's two-byte GBK code, so the text must hold at
// least nine bytes.
bool EndsWith(const Plate_Record &r, int classIndex) {
    const uint8_t *text = reinterpret_cast<const uint8_t *>(r.text);
    return text[7] == kChineseClasses[classIndex].gbk[0] &&
           text[8] == kChineseClasses[classIndex].gbk[1];
}

// Plates whose text the vote would spoil: readings of uncommon types or special endings.
bool IsSpecialReading(const Plate_Record &r) {
    return r.plateType >= kPlateTypePolice || r.plateType == kPlateTypeNone ||
           EndsWith(r, kClassLearner) || EndsWith(r, kClassTrailer) || EndsWith(r, kClassPolice);
}

// Readings scoring 0 or less are left out. Ties go to the lower province index, because only a
// strictly larger count replaces best: 3 votes for index 4 and 3 for index 9 choose index 4. With
// no votes, bytes 0 and 1 keep their earlier value.
void VoteProvince(const Video_Slot &slot, char *text) {
    int32_t votes[kProvinceCount] = {};
    for (int32_t i = 0; i < slot.readingCount; ++i) {
        const Plate_Record &r = slot.readings[i];
        if (r.score <= 0)
            continue;
        const int province = FindProvince(reinterpret_cast<const uint8_t *>(r.text));
        if (province >= 0)
            ++votes[province];
    }
    int best = 0;
    for (int i = 1; i < kProvinceCount; ++i) {
        if (votes[i] > votes[best])
            best = i;
    }
    if (votes[best] > 0) {
        text[0] = static_cast<char>(kChineseClasses[best].gbk[0]);
        text[1] = static_cast<char>(kChineseClasses[best].gbk[1]);
    }
}

// Each byte position is decided separately from the readings scoring above 0. Zero bytes and bytes
// outside kVotingAlphabet cast no vote, and a position without votes keeps its earlier value.
void VoteCharacters(const Video_Slot &slot, char *text) {
    for (int32_t at = kFirstVotedByte; at <= kLastVotedByte; ++at) {
        int32_t votes[kVotingAlphabetSize] = {};
        for (int32_t i = 0; i < slot.readingCount; ++i) {
            const Plate_Record &r = slot.readings[i];
            if (r.score <= 0)
                continue;
            const void *found = std::memchr(kVotingAlphabet, r.text[at], kVotingAlphabetSize);
            if (r.text[at] != 0 && found != nullptr)
                ++votes[static_cast<const char *>(found) - kVotingAlphabet];
        }
        int32_t best = 0;
        for (int32_t c = 1; c < kVotingAlphabetSize; ++c) {
            if (votes[c] > votes[best])
                best = c;
        }
        if (votes[best] > 0)
            text[at] = kVotingAlphabet[best];
    }
}

// The reading whose type, colours and (for special slots) text the result takes.
const Plate_Record &ReferenceReading(const Video_Slot &slot, bool *special) {
    *special = false;
    // Stops at the first special reading, since one is enough to switch the whole slot.
    for (int32_t i = 0; i < slot.readingCount && !*special; ++i)
        *special = IsSpecialReading(slot.readings[i]);
    // Without special readings, the reference is the first reading, the one that opened the slot.
    if (!*special)
        return slot.readings[0];
    int32_t best = 0;
    for (int32_t i = 1; i < slot.readingCount; ++i) {
        if (slot.readings[i].score > slot.readings[best].score)
            best = i;
    }
    return slot.readings[best];
}

} // namespace

// Only bytes 2 to 6 are compared, so the province bytes never affect a match; at least
// kSlotMatchBytes of those five must agree.
bool PlateTextsMatch(const char *a, const char *b) {
    int32_t same = 0;
    for (int32_t at = 2; at <= 6; ++at)
        same += a[at] == b[at] ? 1 : 0;
    return same >= kSlotMatchBytes;
}

// Types from kPlateTypeNone to kPlateTypeArmedPolice pass through unchanged; letter-first and
// layout-6 types become 7, and every other type becomes 8.
int32_t VotedPlateType(int32_t internalType) {
    if (internalType >= kPlateTypeNone && internalType <= kPlateTypeArmedPolice)
        return internalType;
    if (internalType == kPlateTypeLetterFirst || internalType == kPlateTypeLayout6)
        return 7;
    return 8;
}

bool VoteSlotResult(LPR_Result *result, const Video_Slot *slot, int32_t frameHeight,
                    int32_t frameWidth, uint8_t pixelLayout) {
    std::memset(result->text, 0, kResultTextBytes);
    // Too few readings give no result, but the text is already cleared.
    if (slot->readingCount < kMinVotedReadings)
        return false;
    VoteProvince(*slot, result->text);
    VoteCharacters(*slot, result->text);

    bool special = false;
    const Plate_Record &reference = ReferenceReading(*slot, &special);
    // A special reading's text replaces the voted text, copied up to its first zero byte and at
    // most kPlateTextBytes - 1 bytes.
    if (special) {
        std::memset(result->text, 0, kResultTextBytes);
        std::memcpy(result->text, reference.text, strnlen(reference.text, kPlateTextBytes - 1));
    }

    // The slot's frame is copied only when it has the current frame size, so FrameBytes measures
    // both buffers alike.
    if (result->frameBuffer != nullptr && slot->frameBuffer != nullptr &&
        slot->frameWidth == frameWidth && slot->frameHeight == frameHeight) {
        std::memcpy(result->frameBuffer, slot->frameBuffer,
                    static_cast<size_t>(FrameBytes(frameWidth, frameHeight, pixelLayout)));
    }

    result->plateType = VotedPlateType(reference.plateType);
    // A police ending overrides the mapped type, and ConvertResultText then receives the final
    // type.
    if (EndsWith(reference, kClassPolice))
        result->plateType = kResultTypePolice;
    ConvertResultText(result, result->plateType);
    result->vehicleColour1 = ResultVehicleColour(reference.vehicleColour1);
    result->vehicleColour2 = ResultVehicleColour(reference.vehicleColour2);

    const Plate_Record &first = slot->readings[0];
    const Plate_Record &last = slot->readings[slot->readingCount - 1];
    // Confidence comes from the first reading only: a score of 87 gives 0.87.
    result->confidence = static_cast<float>(first.score / 100.0);
    // The rectangle belongs to the slot's own frame.
    VX_RECT rect{first.left, first.top, first.right, first.bottom};
    ExpandResultRect(slot->frameHeight, slot->frameWidth, &rect, result->plateType);
    result->left = rect.left;
    result->top = rect.top;
    result->right = rect.right;
    result->bottom = rect.bottom;
    StampRecord(result, StampOf(*slot));
    result->direction = -1;
    // 1 when the last reading's top is smaller than the first's, 0 otherwise; a single reading
    // keeps -1.
    if (slot->readingCount > 1)
        result->direction = first.top > last.top ? 1 : 0;
    return true;
}

bool UpdateVideoSlots(const uint8_t *pixels, int32_t plateCount, Plate_Record *records,
                      LPR_Result *result, LPR_Handle *handle) {
    const Engine_Settings &settings = *handle->settings;
    const int32_t width = settings.frameWidth;
    const int32_t height = settings.frameHeight;
    auto &slots = handle->videoSlots;
    bool plateMatched[kMaxPlateRecords] = {};
    bool slotMatched[kVideoSlotCount] = {};
    // Records past kMaxPlateRecords are ignored, which keeps plateMatched within range.
    if (plateCount > kMaxPlateRecords)
        plateCount = kMaxPlateRecords;

    for (int32_t i = 0; i < plateCount; ++i) {
        for (int32_t s = 0; s < kVideoSlotCount; ++s) {
            Video_Slot &slot = slots[s];
            // Each record is compared with a slot's first reading, not its latest, and the break
            // below makes it join only the first matching slot.
            if (slot.active == 0 || !PlateTextsMatch(slot.readings[0].text, records[i].text))
                continue;
            plateMatched[i] = true;
            slotMatched[s] = true;
            slot.age = 0;
            // A full slot still counts the match and resets its age, but drops the reading.
            if (slot.readingCount < kVideoSlotReadings)
                slot.readings[slot.readingCount++] = records[i];
            break;
        }
    }
    // Aging comes after matching, so a slot matched in this frame stays at age 0.
    for (int32_t s = 0; s < kVideoSlotCount; ++s) {
        if (slots[s].active != 0 && !slotMatched[s])
            ++slots[s].age;
    }
    const Time_Stamp now = LocalTimeNow();
    // Records that open slots here are not compared with each other, so two agreeing records from
    // one frame open two slots. With no free slot, a record is dropped.
    for (int32_t i = 0; i < plateCount; ++i) {
        if (plateMatched[i])
            continue;
        for (Video_Slot &slot : slots) {
            if (slot.active != 0)
                continue;
            slot.active = 1;
            slot.age = 0;
            slot.readings[0] = records[i];
            slot.readingCount = 1;
            if (slot.frameBuffer != nullptr && pixels != nullptr) {
                std::memcpy(slot.frameBuffer, pixels,
                            static_cast<size_t>(FrameBytes(width, height, settings.pixelLayout)));
            }
            slot.frameWidth = width;
            slot.frameHeight = height;
            StampRecord(&slot, now);
            break;
        }
    }
    // At most one overdue slot, the first in order, is flushed per call, and others wait for later
    // calls. The slot is freed whether or not the vote wrote a result.
    for (Video_Slot &slot : slots) {
        if (slot.active == 0 || slot.age <= kMaxSlotMisses)
            continue;
        const bool wrote = VoteSlotResult(result, &slot, height, width, settings.pixelLayout);
        slot.active = 0;
        slot.age = 0;
        slot.readingCount = 0;
        return wrote;
    }
    return false;
}

} // namespace lpr
