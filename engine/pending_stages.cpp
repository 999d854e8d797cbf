// Placeholders for stages that are not built yet: each finds nothing, so the engine runs
// as far as it exists and reports no plate. Whoever builds a stage deletes its
// placeholder here.
#include "engine/driver_stages.h"
#include "engine/plate_locator.h"

namespace lpr {

// Until candidates are read, a pass runs the locator and reads none of its candidates.
int32_t RecognizeCandidates(int32_t minWidth, int32_t maxWidth, VX_RECT *region,
                            int32_t /*halfSize*/, Engine_Settings *settings) {
    Plate_Area candidates[kMaxCandidates];
    int32_t candidateCount = kMaxCandidates;
    LocatePlates(minWidth, maxWidth, candidates, &candidateCount, region, settings);
    *settings->pipeline->recordCount = 0;
    *settings->pipeline->plateFound = 0;
    return 0;
}

int32_t RecognizeMotionRegions(const VX_RECT * /*region*/, Engine_Settings *settings) {
    *settings->pipeline->recordCount = 0;
    return 0;
}

bool UpdateVideoSlots(const uint8_t * /*pixels*/, int32_t /*plateCount*/,
                      Plate_Record * /*records*/, LPR_Result * /*result*/,
                      LPR_Handle * /*handle*/) {
    return false;
}

} // namespace lpr
