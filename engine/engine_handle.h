// The engine instance behind the public LPR_Handle, and the process-wide state of the
// interface.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/lpr.h"
#include "engine/records.h"

struct LPR_Handle {
    lpr::Engine_Settings *settings;
    lpr::Video_Slot videoSlots[lpr::kVideoSlotCount]; // frame buffers in runMode 2 only; not
                                                      // "slots", a Qt keyword
    int32_t runMode;
    int32_t maxPlates; // of this handle's own configuration: its caller's array holds that many
    int32_t configuredFrameWidth; // frame size the video buffers were made for
    int32_t configuredFrameHeight;
};

namespace lpr {

constexpr int32_t kRunModeStill = 0;
constexpr int32_t kRunModeTracking = 1;
constexpr int32_t kRunModeVoting = 2;

// Images this wide or tall are refused by the interface.
constexpr int32_t kMaxRecognizeSide = 3000;
// Record capacity of one recognise call.
constexpr int32_t kRecognizeCapacity = 5;

// One engine in use at a time: set by LPR_CreateEngine, read by LPR_RecognizeImage.
struct Engine_Process_State {
    bool initialised;  // some engine was created in this process; never cleared
    int32_t maxPlates; // of the most recent configuration
};

Engine_Process_State &ProcessState();

} // namespace lpr
