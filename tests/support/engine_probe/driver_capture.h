// Runs the engine's recognition driver on one image and keeps what its front end saw at
// each size: the grey image, both bit images, and per pass the components and the
// candidates the locator returned.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bit_components.h"
#include "engine/records.h"

namespace lpr::probe {

struct Pass_Capture {
    uint8_t pass; // 0 bright edges, 1 dark edges
    int32_t minW;
    int32_t maxW;
    std::vector<Edge_Component> components;
    std::vector<Plate_Area> candidates; // in the locator's order (ascending score)
};

struct Size_Capture {
    int32_t scale; // 1 full size, 2 half size
    int32_t width;
    int32_t height;
    std::vector<uint8_t> grey;
    std::vector<uint8_t> bitsA;
    std::vector<uint8_t> bitsB;
    std::vector<Pass_Capture> passes;
};

// The driver's search of an R,G,B image with the plate widths the application configures,
// each candidate pass replaced by the locator alone, so that every size it would search
// when no plate is read is searched. Returns one capture per size searched.
std::vector<Size_Capture> CaptureFrontEnd(const uint8_t *rgb, int32_t width, int32_t height,
                                          int32_t minPlateWidth = 70, int32_t maxPlateWidth = 400);

} // namespace lpr::probe
