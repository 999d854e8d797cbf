#pragma once

// The bridge from a photo to the plate engine: packs the photo into R,G,B rows, creates an
// engine, reads the photo, hands the first plate's text on and frees the engine, all
// synchronously on the caller's thread (one engine at a time in the process).

#include <cstdint>
#include <functional>

#include <QImage>
#include <QString>

#include "engine/lpr.h"

namespace kestrune {

class OpenCart {
public:
    // Calls `completed` (when set) exactly once, before returning, with the first plate's
    // text or "" when there is none, the engine refuses the photo (3000 pixels or more on a
    // side) or its text is not valid UTF-8.
    static void cartIndentifierImage(const QImage &image,
                                     const std::function<void(const QString &)> &completed);
    static QString recognise(const QImage &image);

    // The configuration of every call: still image, R,G,B, up to 4 plates 70..400 wide,
    // frame 2000 x 2000, default province 京.
    static LPR_Config engineConfig();

    // A result's text: at most the 20 bytes of the field up to the first NUL, decoded as
    // strict UTF-8; "" when it is not valid UTF-8.
    static QString textOfResult(const LPR_Result &result);

    // Test seam: the engine's three calls (an empty set restores the engine's own).
    struct EngineCalls {
        std::function<LPR_Handle *(const LPR_Config *)> create;
        std::function<int32_t(const unsigned char *, int32_t, int32_t, LPR_Result *,
                              const int32_t *, LPR_Handle *)>
            recognize;
        std::function<void(LPR_Handle *)> free;
    };
    static void setEngineCallsForTesting(EngineCalls calls);
};

} // namespace kestrune
