// Stages the recognition driver and the interface call but that live in their own files:
// the edge map and the vehicle colours through their headers, the video modes declared
// here (motion_search.cpp and video_slots.cpp).
#pragma once

#include <cstdint>

#include "engine/candidate_recognition.h"
#include "engine/colour_analysis.h"
#include "engine/context.h"
#include "engine/edge_map.h"
#include "engine/lpr.h"
#include "engine/records.h"

namespace lpr {

// The motion mode of the driver: searches the regions where the frame changed and hands
// over to plate tracking. Called with the arguments checked, the records zeroed and the
// caller's image described as the pipeline's source; sets the pipeline's record count.
int32_t RecognizeMotionRegions(const VX_RECT *region, Engine_Settings *settings);

// The voting slots of the second video mode; true when the first result was written.
bool UpdateVideoSlots(const uint8_t *pixels, int32_t plateCount, Plate_Record *records,
                      LPR_Result *result, LPR_Handle *handle);

} // namespace lpr
