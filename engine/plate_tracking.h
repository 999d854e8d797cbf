// Tracking of the plate in view across the frames of a video stream, so that each passing
// vehicle is reported once: with its best reading, the frame of that reading and the
// direction it moved in.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/records.h"

namespace lpr {

// Frames of one vehicle that must agree before it is reported.
constexpr int32_t kReportAgreement = 4; // reported when the agreement exceeds this
// Plate-less frames after which the vehicle has left (reported), and after which it is
// forgotten with the history.
constexpr int32_t kLeftAfterIdleFrames = 9;
constexpr int32_t kForgetAfterIdleFrames = 250;
// A plate this close to the searched region's edges is not tracked.
constexpr int32_t kTrackMargin = 2;
// Bytes that must agree for two texts to be one plate.
constexpr int32_t kFuzzyMatchBytes = 4;
constexpr int32_t kHistoryTexts = 3;
constexpr int32_t kHistoryTextBytes = 20;

// True when at least kFuzzyMatchBytes bytes agree at some alignment of a (from its byte 2,
// after the two GBK bytes of a province) against b.
bool FuzzyTextMatch(const char *a, const char *b);
bool MatchTrackedCandidate(const char *plateText, const char *candidateText);
bool MatchHistoryHead(const char *text, const Track_State &track);
// The newest text comes first; the oldest drops out.
void PushPlateHistory(const char *text, Track_State *track);
void ClearPlateHistory(Track_State *track);

// Runs once per frame of the motion mode, after the search. The frame is the pipeline's
// source; when its plate found flag is set, record 0 (and slot detail 0) is this frame's
// reading. Returns true when record 0 holds a vehicle to report.
bool TrackPlate(const VX_RECT *region, Engine_Settings *settings);

} // namespace lpr
