// Placeholders for the edge map and the vehicle colours until their stages are in the
// tree: delete this file when edge_map.cpp and colour_analysis.cpp arrive.
#include <cstring>

#include "engine/driver_stages.h"

namespace lpr {

int32_t BuildEdgeMap(Engine_Settings *settings, int32_t /*halfSize*/, VX_RECT /*roi*/) {
    Pipeline_State *p = settings->pipeline;
    const size_t bytes = static_cast<size_t>((p->greyWidth + 7) / 8) * p->greyHeight;
    std::memset(p->bitImageA, 0, bytes);
    std::memset(p->bitImageB, 0, bytes);
    return 0;
}

int32_t VehicleAreaColours(const uint8_t *pixels, int32_t /*width*/, int32_t /*height*/,
                           Plate_Record *records, int32_t *count, const VX_RECT * /*region*/,
                           Engine_Settings * /*settings*/) {
    if (pixels == nullptr || records == nullptr || *count < 0)
        return -99;
    return 0;
}

} // namespace lpr
