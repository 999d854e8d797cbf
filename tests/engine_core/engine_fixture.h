// Engine settings over heap arenas, set up as LPR_CreateEngine would, for stage tests.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/context.h"

namespace lpr::test {

struct EngineFixture {
    Engine_Settings settings{};

    explicit EngineFixture(int32_t minWidth = 70, int32_t maxWidth = 400,
                           uint8_t pixelLayout = kPixelLayoutRGB, int32_t arenaBSize = 64 << 20) {
        settings.minPlateWidth = minWidth;
        settings.maxPlateWidth = maxWidth;
        settings.maxImageWidth = kMaxImageSide;
        settings.maxImageHeight = kMaxImageSide;
        settings.trackingOption = 1;
        settings.pixelLayout = pixelLayout;
        settings.arenaABase = static_cast<uint8_t *>(std::malloc(kArenaASize));
        settings.arenaASize = kArenaASize;
        settings.arenaBBase = static_cast<uint8_t *>(std::malloc(arenaBSize));
        settings.arenaBSize = arenaBSize;
        initResult = InitEngineContext(&settings);
    }
    ~EngineFixture() {
        if (initResult == 0)
            ReleaseEngineContext(&settings);
        std::free(settings.arenaABase);
        std::free(settings.arenaBBase);
    }
    EngineFixture(const EngineFixture &) = delete;
    EngineFixture &operator=(const EngineFixture &) = delete;

    int32_t initResult = -1;
};

} // namespace lpr::test
