/*
 * Captures the engine front end's intermediate data by swapping the driver's candidate pass for
 * CapturePass during one RecognizePlates call. CaptureFrontEnd points the file-scope g_capture at
 * its result vector, installs the hook, runs the driver and restores the previous hook.
 * CapturePass adds a Size_Capture whenever the scale changes and one Pass_Capture per call, so it
 * only works while g_capture is set.
 */
#include "tests/support/engine_probe/driver_capture.h"

#include <cstring>

#include "engine/driver.h"
#include "engine/plate_locator.h"
#include "tests/support/engine_probe/front_end_probe.h"

namespace lpr::probe {
namespace {

std::vector<Size_Capture> *g_capture = nullptr;

// Stands in for candidate recognition: locates, keeps everything, reads nothing.
int32_t CapturePass(int32_t minW, int32_t maxW, VX_RECT *region, int32_t halfSize,
                    Engine_Settings *settings) {
    Pipeline_State &p = *settings->pipeline;
    // A nonzero halfSize means the driver is on the half-size image.
    const int32_t scale = halfSize != 0 ? 2 : 1;
    // A new size entry starts only when the scale differs from the last one, so consecutive passes
    // at one scale share its copied images.
    if (g_capture->empty() || g_capture->back().scale != scale) {
        Size_Capture size;
        size.scale = scale;
        size.width = p.greyWidth;
        size.height = p.greyHeight;
        const size_t greyBytes = static_cast<size_t>(p.greyWidth) * p.greyHeight;
        // The bit images hold one bit per pixel, with rows rounded up to whole bytes: a width of
        // 100 gives 13 bytes per row.
        const size_t bitBytes = static_cast<size_t>((p.greyWidth + 7) / 8) * p.greyHeight;
        size.grey.assign(p.greyImage, p.greyImage + greyBytes);
        size.bitsA.assign(p.bitImageA, p.bitImageA + bitBytes);
        size.bitsB.assign(p.bitImageB, p.bitImageB + bitBytes);
        g_capture->push_back(std::move(size));
    }
    Pass_Capture pass;
    pass.pass = p.pass;
    pass.minW = minW;
    pass.maxW = maxW;

    // The components exactly as the locator asks for them.
    const int32_t step = settings->rowStep == 2 ? 2 : 1;
    // Room for 30000 components; n goes in as the capacity and comes back as the count.
    pass.components.resize(30000);
    int32_t n = 30000;
    // With rowStep 2 the bounds halve: for minW 70 and maxW 400 they are 70/10/2 = 3 and 400/3/2 =
    // 66, with 400/6 = 66 as the last bound.
    LabelBitComponents(minW / 10 / step, maxW / 3 / step, 1, maxW / 6, *region,
                       pass.components.data(), &n, settings);
    pass.components.resize(static_cast<size_t>(n));

    pass.candidates.resize(kMaxCandidates);
    int32_t count = kMaxCandidates;
    LocatePlates(minW, maxW, pass.candidates.data(), &count, region, settings);
    pass.candidates.resize(static_cast<size_t>(count));
    g_capture->back().passes.push_back(std::move(pass));

    *p.recordCount = 0;
    *p.plateFound = 0;
    return 0;
}

} // namespace

std::vector<Size_Capture> CaptureFrontEnd(const uint8_t *rgb, int32_t width, int32_t height,
                                          int32_t minPlateWidth, int32_t maxPlateWidth) {
    std::vector<Size_Capture> capture;
    Front_End engine(minPlateWidth, maxPlateWidth, kPixelLayoutRGB,
                     kMaxImageSide * kMaxImageSide * 3);
    // If the engine cannot be set up, the result is empty.
    if (!engine.ok())
        return capture;
    g_capture = &capture;
    const Candidate_Pass previous = SetCandidatePass(&CapturePass);
    Plate_Record records[kMaxPlateRecords] = {};
    int32_t count = 5;
    const VX_RECT region{0, 0, width, height};
    RecognizePlates(rgb, width, height, records, &count, &region, &engine.settings(), 0);
    // The previous pass is restored and g_capture cleared before returning, so later driver runs
    // are unaffected.
    SetCandidatePass(previous);
    g_capture = nullptr;
    return capture;
}

} // namespace lpr::probe
