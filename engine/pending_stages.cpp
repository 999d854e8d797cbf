// Placeholders for stages that are not built yet: each finds nothing, so the engine runs
// as far as it exists and reports no plate. Whoever builds a stage deletes its
// placeholder here.
#include "engine/driver_stages.h"

namespace lpr {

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
