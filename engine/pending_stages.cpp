// Placeholders for stages that are not built yet: each finds nothing, so the engine runs
// as far as it exists and reports no plate. Whoever builds a stage deletes its
// placeholder here.
#include <cstring>

#include "engine/driver_stages.h"

namespace lpr {

// Until characters are segmented and read, no attempt yields a text.
int32_t ExtractPlateChars(PlateRECT * /*boxes*/, int32_t *count, int32_t /*halfSize*/,
                          Engine_Settings *settings, int32_t /*twoRow*/,
                          const int32_t (* /*hints*/)[2], int32_t /*hintCount*/) {
    Pipeline_State *p = settings->pipeline;
    std::memset(&p->attemptDetail, 0, sizeof(p->attemptDetail));
    p->attemptDetail.colourClass = p->currentCandidate->colourClass;
    p->textAccepted = 0;
    p->tooNarrow = 0;
    *count = 0;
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
