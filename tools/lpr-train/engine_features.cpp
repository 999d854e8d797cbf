/*
 * Runs the engine's feature and classifier routines from training code. Each object owns two
 * scratch blocks that are given to one engine arena at construction, and every call works in that
 * arena. plateFeatures turns a crop and its boxes into 512-byte feature vectors, and classify
 * ranks a class range for one vector.
 */
#include "tools/lpr-train/engine_features.h"

#include "engine/char_region.h"

#include <algorithm>

namespace kestrune::train {

namespace {
constexpr int32_t kBlockA = 512 * 1024;
constexpr int32_t kBlockB = 8 * 1024 * 1024;
} // namespace

EngineFeatures::EngineFeatures() : m_blockA(kBlockA), m_blockB(kBlockB) {
    // The member initialisers allocate the blocks before the arena is pointed at them. Copying is
    // deleted because a copy's arena would point into the original's blocks.
    lpr::ArenaInit(&m_arena, m_blockA.data(), kBlockA, m_blockB.data(), kBlockB);
}

bool EngineFeatures::plateFeatures(const GreyImage &crop, const std::vector<PixelBox> &boxes,
                                   std::vector<FeatureVector> &out) {
    std::vector<std::array<int16_t, 4>> engineBoxes;
    for (const PixelBox &b : boxes) {
        // Inclusive left, top, right, bottom; the reader leaves out the last column and row.
        const int right = std::min(b.x + b.w, crop.width - 1);
        const int bottom = std::min(b.y + b.h, crop.height - 1);
        engineBoxes.push_back({int16_t(b.x), int16_t(b.y), int16_t(right), int16_t(bottom)});
    }
    // out is zero-filled before the call, so it holds one zero vector per box if the call fails.
    out.assign(boxes.size(), FeatureVector{});
    std::vector<uint8_t> features(boxes.size() * 512);
    const int32_t rc =
        lpr::PlateCharFeatures(crop.pixels.data(), crop.width, crop.height,
                               reinterpret_cast<const int16_t(*)[4]>(engineBoxes.data()),
                               int32_t(boxes.size()), features.data(), &m_arena);
    // The arena's exhausted flag is cleared after every call, whether it failed or not.
    m_arena.exhausted = 0;
    if (rc != 0)
        return false;
    for (size_t i = 0; i < boxes.size(); ++i)
        std::copy_n(features.begin() + ptrdiff_t(i * 512), 512, out[i].begin());
    return true;
}

void EngineFeatures::classify(const FeatureVector &features, int first, int last,
                              const lpr::Char_Model &model, std::vector<lpr::Char_Rank> &ranking) {
    // One rank per class in first..last: 0..84 needs 85 entries.
    ranking.assign(size_t(last - first + 1), lpr::Char_Rank{});
    lpr::ClassifyFeatures(first, last, features.data(), ranking.data(), &m_arena, model);
}

} // namespace kestrune::train
