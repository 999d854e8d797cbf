// The three public entry points and the process-wide state behind them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/context.h"
#include "engine/driver.h"
#include "engine/driver_stages.h"
#include "engine/engine_handle.h"
#include "engine/gbk_table.h"
#include "engine/lpr.h"
#include "engine/result_assembly.h"

namespace lpr {

// Shared by every engine in the process. Each successful create sets initialised and overwrites
// maxPlates, and freeing an engine changes neither field.
Engine_Process_State &ProcessState() {
    static Engine_Process_State state{false, 0};
    return state;
}

namespace {

// Maps the configured formats 0, 1 and 2. Any other value would fall through to YUV, but
// LPR_CreateEngine refuses such values before calling this.
uint8_t PixelLayoutOf(int32_t pixelFormat) {
    if (pixelFormat == 0)
        return kPixelLayoutBGR;
    if (pixelFormat == 1)
        return kPixelLayoutRGB;
    return kPixelLayoutYUV;
}

// The preferred provinces list: the configured province's code, or nothing.
void SetPreferredProvinces(Engine_Settings *settings, const char defaultProvince[4]) {
    // The list is cleared first, so a province that is too long or not found leaves it empty.
    std::memset(settings->preferredProvinces, 0, sizeof(settings->preferredProvinces));
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(defaultProvince);
    if (bytes[2] != 0)
        return; // a two-byte character and its NUL, nothing longer
    // A negative result (no matching province) leaves the list empty.
    const int province = FindProvince(bytes);
    if (province >= 0)
        settings->preferredProvinces[0] = GbkCharCode(kChineseClasses[province]);
}

// Both a failed create and LPR_FreeEngine come here, so each step must cope with a partly built
// handle. With null settings the arenas are skipped, and a slot without a buffer passes null to
// std::free, which does nothing.
void FreeEngine(LPR_Handle *handle) {
    if (handle == nullptr)
        return;
    Engine_Settings *settings = handle->settings;
    if (settings != nullptr) {
        // The kept crops and frame copies are reached through arena B: release them first.
        ReleaseEngineContext(settings);
        FreeEngineArenas(settings);
    }
    for (Video_Slot &slot : handle->videoSlots) {
        std::free(slot.frameBuffer);
        slot.frameBuffer = nullptr;
    }
    // The settings were allocated by std::calloc, so they are released with std::free rather than
    // delete.
    std::free(settings);
    delete handle;
}

} // namespace
} // namespace lpr

using namespace lpr;

// Steps run in order: validate, allocate the handle, then the zeroed settings, the arenas and
// context, and finally the voting buffers. Any failure frees what exists so far. The process state
// is set only once every step has succeeded.
extern "C" LPR_Handle *LPR_CreateEngine(const LPR_Config *config) {
    // Modes outside their ranges are refused, and so is a plate wider than the widest image
    // the engine reads (the locator works with 3 x maxPlateWidth / 2 in 32 bits).
    if (config == nullptr || config->pixelFormat < 0 || config->pixelFormat > 2 ||
        config->maxPlates < 1 || config->fieldMode < 0 || config->fieldMode > 1 ||
        config->runMode < kRunModeStill || config->runMode > kRunModeVoting ||
        config->maxPlateWidth > kMaxRecognizeSide) {
        return nullptr;
    }
    LPR_Handle *handle = new (std::nothrow) LPR_Handle();
    if (handle == nullptr)
        return nullptr;
    handle->runMode = config->runMode;
    handle->maxPlates = config->maxPlates;
    handle->configuredFrameWidth = config->frameWidth;
    handle->configuredFrameHeight = config->frameHeight;

    Engine_Settings *settings =
        static_cast<Engine_Settings *>(std::calloc(1, sizeof(Engine_Settings)));
    handle->settings = settings;
    if (settings == nullptr) {
        FreeEngine(handle);
        return nullptr;
    }
    settings->frameWidth = config->frameWidth;
    settings->frameHeight = config->frameHeight;
    // Any non-zero fieldMode is stored as 1, although validation already limits it to 0 or 1.
    settings->fieldOption = config->fieldMode != 0 ? 1 : 0;
    settings->motionOption = config->runMode == kRunModeTracking ? 1 : 0;
    SetPreferredProvinces(settings, config->defaultProvince);

    // Arena B is never smaller than kArenaBMinimum, whatever kArenaBSize is.
    const int32_t arenaBSize = kArenaBSize > kArenaBMinimum ? kArenaBSize : kArenaBMinimum;
    if (!SetUpEngineSettings(settings, config->minPlateWidth, config->maxPlateWidth,
                             PixelLayoutOf(config->pixelFormat), arenaBSize) ||
        InitEngineContext(settings) != 0) {
        FreeEngine(handle);
        return nullptr;
    }

    if (config->runMode == kRunModeVoting) {
        // The size is computed in 64 bits. For example, 1920 x 1080 x 3 gives 6,220,800 bytes per
        // slot. A zero or negative frame size gives no buffer, which makes the create fail.
        const int64_t frameBytes =
            static_cast<int64_t>(config->frameWidth) * config->frameHeight * 3;
        for (Video_Slot &slot : handle->videoSlots) {
            // Each slot is zeroed before its buffer is set, so a later failure frees only buffers
            // that were really allocated.
            std::memset(&slot, 0, sizeof(slot));
            slot.frameBuffer =
                frameBytes > 0 && static_cast<uint64_t>(frameBytes) <= SIZE_MAX
                    ? static_cast<uint8_t *>(std::malloc(static_cast<size_t>(frameBytes)))
                    : nullptr;
            if (slot.frameBuffer == nullptr) {
                FreeEngine(handle);
                return nullptr;
            }
        }
    }

    ProcessState().initialised = true;
    ProcessState().maxPlates = config->maxPlates;
    return handle;
}

extern "C" int32_t LPR_RecognizeImage(const unsigned char *pixels, int32_t width, int32_t height,
                                      LPR_Result *results, const int32_t *region,
                                      LPR_Handle *handle) {
    // The records live on the stack for this call only and are zeroed before the driver fills
    // them.
    Plate_Record records[kMaxPlateRecords];
    static_assert(sizeof(records) / sizeof(records[0]) == kMaxPlateRecords,
                  "the driver's merge fills up to kMaxPlateRecords records");
    std::memset(records, 0, sizeof(records));
    // count goes in as the capacity and comes back as the number of records found.
    int32_t count = kRecognizeCapacity;
    // A null region means the whole image, for example {0, 0, 640, 480} for a 640 x 480 frame.
    const VX_RECT searchRegion = region != nullptr
                                     ? VX_RECT{region[0], region[1], region[2], region[3]}
                                     : VX_RECT{0, 0, width, height};

    // A side equal to kMaxRecognizeSide is already refused. This check runs only after the region
    // has been built, and it needs a successful create in the process.
    if (width >= kMaxRecognizeSide || height >= kMaxRecognizeSide || !ProcessState().initialised ||
        handle == nullptr || results == nullptr) {
        return -1;
    }
    // The video buffers were made for the configured frame size.
    if (handle->runMode != kRunModeStill &&
        (width > handle->configuredFrameWidth || height > handle->configuredFrameHeight)) {
        return -1;
    }
    Engine_Settings *settings = handle->settings;
    // The settings take the size of each frame, which may be smaller than the configured one.
    settings->frameWidth = width;
    settings->frameHeight = height;

    // A failing recognition returns 0 results, not -1.
    if (RecognizePlates(pixels, width, height, records, &count, &searchRegion, settings,
                        settings->motionOption) != 0) {
        return 0;
    }
    VehicleAreaColours(pixels, width, height, records, &count, &searchRegion, settings);

    if (handle->runMode == kRunModeVoting) {
        // Voting mode writes at most the first result record and returns 1 or 0.
        return UpdateVideoSlots(pixels, count, records, &results[0], handle) ? 1 : 0;
    }
    // The newest configuration's count applies to every engine, but never more than this
    // caller's own array holds.
    const int32_t maxPlates = std::min(ProcessState().maxPlates, handle->maxPlates);
    return AssembleResults(records, count, maxPlates, handle->runMode, width, height,
                           settings->pixelLayout, results);
}

extern "C" void LPR_FreeEngine(LPR_Handle *handle) {
    FreeEngine(handle);
}
