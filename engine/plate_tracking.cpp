/*
 * Follows one vehicle's plate across a stream's frames and decides when to report it. TrackPlate
 * compares each frame's record 0 with the tracked candidate by FuzzyTextMatch. Matching frames
 * count up and keep the best reading with its frame in frameCopyA; a different plate reports the
 * previous one at once unless the history head already matches it. Frames without a plate count
 * idleCounter, reporting after kLeftAfterIdleFrames and forgetting after kForgetAfterIdleFrames.
 * The three-text history keeps a reported vehicle from being reported again.
 */
#include "engine/plate_tracking.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/candidate_recognition.h"
#include "engine/result_assembly.h"

namespace lpr {
namespace {

// Byte length within a field of the given size.
int32_t TextLength(const char *text, size_t field) {
    // Stops at the field size, so an unterminated text counts as the whole field.
    return static_cast<int32_t>(strnlen(text, field));
}

// The margin holds inside both region and frame: region left -5 gives a bound of 2 and left 10
// gives 12; right must be at most min(region.right, width) - 3.
bool InsideMargins(const Plate_Record &r, const VX_RECT &region, int32_t width, int32_t height) {
    return r.left >= std::max(region.left + kTrackMargin, kTrackMargin) &&
           r.right <= std::min(region.right, width) - 1 - kTrackMargin &&
           r.top >= std::max(region.top + kTrackMargin, kTrackMargin) &&
           r.bottom <= std::min(region.bottom, height) - 1 - kTrackMargin;
}

// Does nothing when either pointer is null.
void CopyFrame(uint8_t *to, const uint8_t *from, int64_t bytes) {
    if (to != nullptr && from != nullptr)
        std::memcpy(to, from, static_cast<size_t>(bytes));
}

// Both frame copies at the frame's size; false (and none kept) when memory is short.
bool AllocateFrameCopies(Track_State *track, int64_t bytes) {
    // A partial failure frees the buffer that succeeded and leaves both null; TrackPlate then
    // keeps the tracked size at 0, so the next plate retries.
    std::free(track->frameCopyA);
    std::free(track->frameCopyB);
    track->frameCopyA = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bytes)));
    track->frameCopyB = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bytes)));
    if (track->frameCopyA != nullptr && track->frameCopyB != nullptr)
        return true;
    std::free(track->frameCopyA);
    std::free(track->frameCopyB);
    track->frameCopyA = nullptr;
    track->frameCopyB = nullptr;
    return false;
}

// Putting the text at the history head is what stops later frames of this vehicle from being
// reported again.
void Report(Plate_Record *out, Track_State *track) {
    PushPlateHistory(out->text, track);
    track->idleCounter = 0;
    track->agreementCounter = 0;
}

// Starting from 0, the check sees 9 on the tenth plate-less frame, and the candidate goes out with
// frameCopyA unless it is already the history head.
bool TrackWithoutPlate(Plate_Record *record0, int32_t width, int32_t height, Track_State *track) {
    const bool sameSize = track->trackedWidth == width && track->trackedHeight == height;
    if (sameSize && track->idleCounter >= kLeftAfterIdleFrames &&
        track->idleCounter <= kForgetAfterIdleFrames &&
        !MatchHistoryHead(track->candidate.text, *track)) {
        // The vehicle has left: report it with the frame of its best reading.
        *record0 = track->candidate;
        record0->frame = track->frameCopyA;
        Report(record0, track);
        return true;
    }
    // Past kForgetAfterIdleFrames the history and candidate text are cleared on every further
    // plate-less frame.
    if (track->idleCounter < INT32_MAX)
        ++track->idleCounter;
    if (track->idleCounter > kForgetAfterIdleFrames) {
        ClearPlateHistory(track);
        std::memset(track->candidate.text, 0, sizeof(track->candidate.text));
    }
    return false;
}

} // namespace

// Counts equal bytes at aligned offsets, which need not be adjacent, for each start i in a from 2
// and j in b. The bounds need a to be at least 7 bytes and b at least 5, otherwise the result is
// false. The match is not symmetric.
bool FuzzyTextMatch(const char *a, const char *b) {
    const int32_t la = TextLength(a, kHistoryTextBytes);
    const int32_t lb = TextLength(b, kHistoryTextBytes);
    for (int32_t i = 2; i < la - 4; ++i) {
        for (int32_t j = 0; j < lb - 4; ++j) {
            const int32_t n = std::min(la - i, lb - j);
            int32_t same = 0;
            for (int32_t k = 0; k < n; ++k) {
                if (a[i + k] == b[j + k] && ++same >= kFuzzyMatchBytes)
                    return true;
            }
        }
    }
    return false;
}

bool MatchTrackedCandidate(const char *plateText, const char *candidateText) {
    return FuzzyTextMatch(plateText, candidateText);
}

bool MatchHistoryHead(const char *text, const Track_State &track) {
    return FuzzyTextMatch(text, track.history[0]);
}

// Shifts each entry down one, dropping the oldest, then copies the new text into a zeroed head.
void PushPlateHistory(const char *text, Track_State *track) {
    for (int32_t i = kHistoryTexts - 1; i > 0; --i)
        std::memcpy(track->history[i], track->history[i - 1], kHistoryTextBytes);
    std::memset(track->history[0], 0, kHistoryTextBytes);
    std::memcpy(track->history[0], text, static_cast<size_t>(TextLength(text, kPlateTextBytes)));
}

void ClearPlateHistory(Track_State *track) {
    std::memset(track->history, 0, sizeof(track->history));
}

bool TrackPlate(const VX_RECT *region, Engine_Settings *settings) {
    const Pipeline_State &p = *settings->pipeline;
    Track_State *track = settings->track;
    Plate_Record *record0 = &p.records[0];
    const int32_t width = p.sourceWidth;
    const int32_t height = p.sourceHeight;
    const uint8_t *frame = p.sourcePixels;
    const int64_t frameBytes = FrameBytes(width, height, settings->pixelLayout);

    // No plate in this frame: only the idle path runs, which can report a vehicle that has left.
    if (p.plateFound == nullptr || *p.plateFound == 0)
        return TrackWithoutPlate(record0, width, height, track);

    // A plate near the edges is neither followed nor counted, and idleCounter stays as it was.
    if (!InsideMargins(*record0, *region, width, height))
        return false;

    const Plate_Detail &detail = p.slotDetails[0];
    // The size is zeroed before allocating, so a failed allocation leaves tracking unstarted; the
    // first plate is kept and never reported.
    if (track->trackedWidth != width || track->trackedHeight != height) {
        // The first plate, or frames of a new size: start tracking afresh.
        track->trackedWidth = 0;
        track->trackedHeight = 0;
        if (!AllocateFrameCopies(track, frameBytes))
            return false;
        track->trackedWidth = width;
        track->trackedHeight = height;
        track->keptDetail = detail;
        track->idleCounter = 0;
        track->agreementCounter = 0;
        CopyFrame(track->frameCopyA, frame, frameBytes);
        track->candidate = *record0;
        return false;
    }

    if (MatchTrackedCandidate(record0->text, track->candidate.text)) {
        // The same vehicle.
        ++track->agreementCounter;
        // A smaller top plus bottom means the plate rose in the image: 100 + 140 against 110 + 150
        // gives up.
        const int32_t direction =
            record0->top + record0->bottom < track->candidate.top + track->candidate.bottom
                ? kDirectionUp
                : kDirectionDown;
        record0->direction = direction;
        track->candidate.direction = direction;
        const bool sameText =
            std::strncmp(record0->text, track->candidate.text, sizeof(record0->text)) == 0;
        // A better reading replaces the kept detail, the candidate and the frame in frameCopyA.
        const bool better = BetterPlateResult(&detail, &track->keptDetail, sameText);
        if (better) {
            track->keptDetail = detail;
            CopyFrame(track->frameCopyA, frame, frameBytes);
            track->candidate = *record0;
        }
        // From a counter of 0, the fifth matching frame brings it to 5 and reports the vehicle; if
        // this frame was not better, the kept candidate and frameCopyA go out instead.
        if (track->agreementCounter > kReportAgreement &&
            !MatchHistoryHead(track->candidate.text, *track)) {
            if (!better) {
                *record0 = track->candidate;
                record0->frame = track->frameCopyA;
            }
            Report(record0, track);
            return true;
        }
        // Any matching frame ends an idle spell.
        track->idleCounter = 0;
        return false;
    }

    // Another vehicle.
    track->keptDetail = detail;
    // If the previous vehicle is already the history head, the new plate simply replaces it.
    if (MatchHistoryHead(track->candidate.text, *track)) {
        // The one before was reported already: follow the new one.
        CopyFrame(track->frameCopyA, frame, frameBytes);
        track->candidate = *record0;
        track->idleCounter = 0;
        track->agreementCounter = 0;
        return false;
    }
    // Report the one before now, with its own frame, and follow the new one.
    CopyFrame(track->frameCopyB, frame, frameBytes);
    std::swap(track->frameCopyA, track->frameCopyB);
    // Record 0 now holds the previous vehicle, and the candidate holds this frame's plate.
    std::swap(*record0, track->candidate);
    record0->frame = track->frameCopyB;
    track->agreementCounter = 0;
    PushPlateHistory(record0->text, track);
    // After a long idle spell the previous vehicle goes into the history but is not reported, and
    // idleCounter is left unchanged.
    if (track->idleCounter <= kForgetAfterIdleFrames) {
        track->idleCounter = 0;
        return true;
    }
    return false;
}

} // namespace lpr
