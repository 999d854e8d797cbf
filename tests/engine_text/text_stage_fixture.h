// An engine whose pipeline holds a plate crop drawn by the test, for the character stage.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/char_blobs.h"
#include "engine/context.h"
#include "engine/records.h"
#include "tests/engine_core/engine_fixture.h"

namespace kestrune::test {

class TextStageTest : public ::testing::Test {
protected:
    lpr::Engine_Settings &settings() { return m_engine.settings; }
    lpr::Pipeline_State &pipeline() { return *m_engine.settings.pipeline; }
    lpr::Plate_Detail &detail() { return pipeline().attemptDetail; }

    // A w x h crop of one grey level, nothing set in its two-level images.
    void setCrop(int32_t w, int32_t h, int32_t colourClass, uint8_t background = 0,
                 bool twoRow = false) {
        const auto size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        m_grey.assign(size, background);
        m_twoLevel.assign(size, 0);
        m_cleaned.assign(size, 0);
        m_work.assign(size, 0);
        m_candidate = {};
        m_candidate.right = w;
        m_candidate.bottom = h;
        m_candidate.colourClass = colourClass;
        m_candidate.twoRow = twoRow ? 1 : 0;
        lpr::Pipeline_State &p = pipeline();
        lpr::AttachCandidateCrop(
            &p, &m_candidate, {m_grey.data(), m_twoLevel.data(), m_cleaned.data(), m_work.data()},
            w, h);
        // The blob buffers ExtractPlateChars takes from the arena, for the steps after it.
        m_blobBuffers.assign(size *
                                     (lpr::kBlobWorkBytesPerPixel + lpr::kKeptBlobBytesPerPixel +
                                      lpr::kPixelListBytesPerPixel) /
                                     4 +
                                 1,
                             0);
        p.blobWorkBoxes = m_blobBuffers.data();
        p.keptBoxes = m_blobBuffers.data() + size * lpr::kBlobWorkBytesPerPixel / 4;
        p.pixelLists = m_blobBuffers.data() +
                       size * (lpr::kBlobWorkBytesPerPixel + lpr::kKeptBlobBytesPerPixel) / 4;
        p.attemptDetail = {};
        p.attemptDetail.colourClass = colourClass;
    }

    // Fills an inclusive box of the grey crop.
    void paintGrey(const lpr::PlateRECT &box, uint8_t value) {
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x)
                m_grey[static_cast<std::size_t>(y * pipeline().cropWidth + x)] = value;
    }

    // Sets an inclusive box in the two-level and the cleaned image.
    void setBits(const lpr::PlateRECT &box) {
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x) {
                const auto i = static_cast<std::size_t>(y * pipeline().cropWidth + x);
                m_twoLevel[i] = 1;
                m_cleaned[i] = 1;
            }
    }

    // Both stacks of the arena stand where they stood at the test's start.
    bool arenaBack() const {
        const lpr::Work_Arena &a = m_engine.settings.arena;
        return a.topA == m_topA && a.topB == m_topB;
    }

    lpr::test::EngineFixture m_engine;
    lpr::Plate_Area m_candidate{};
    std::vector<uint8_t> m_grey;
    std::vector<uint8_t> m_twoLevel;
    std::vector<uint8_t> m_cleaned;
    std::vector<uint8_t> m_work;
    std::vector<uint32_t> m_blobBuffers; // 4-byte aligned
    uint8_t *const m_topA = m_engine.settings.arena.topA;
    uint8_t *const m_topB = m_engine.settings.arena.topB;
};

} // namespace kestrune::test

namespace lpr {

// Box comparisons for the test's expectations.
inline bool operator==(const lpr::PlateRECT &a, const lpr::PlateRECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream &operator<<(std::ostream &out, const lpr::PlateRECT &b) {
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

} // namespace lpr
