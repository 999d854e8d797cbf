// Engine settings over heap arenas, set up as LPR_CreateEngine would, for stage tests.
#pragma once

#include <cstdint>

#include "engine/context.h"

namespace lpr::test {

// Owns one Engine_Settings for a test. It cannot be copied because the destructor frees the
// arenas, so a copy would free them twice.
struct EngineFixture {
    Engine_Settings settings{};

    explicit EngineFixture(int32_t minWidth = 70, int32_t maxWidth = 400,
                           uint8_t pixelLayout = kPixelLayoutRGB, int32_t arenaBSize = 64 << 20) {
        // Context initialisation runs only when settings set-up succeeds; otherwise initResult
        // stays -1.
        if (SetUpEngineSettings(&settings, minWidth, maxWidth, pixelLayout, arenaBSize))
            initResult = InitEngineContext(&settings);
    }
    // The context is released only after a successful init, while the arenas are freed in every
    // case.
    ~EngineFixture() {
        if (initResult == 0)
            ReleaseEngineContext(&settings);
        FreeEngineArenas(&settings);
    }
    EngineFixture(const EngineFixture &) = delete;
    EngineFixture &operator=(const EngineFixture &) = delete;

    int32_t initResult = -1;
};

} // namespace lpr::test
