#pragma once

#include "tools/lpr-train/grey_image.h"

#include "engine/char_classifier.h"
#include "engine/context.h"

#include <array>
#include <vector>

namespace kestrune::train {

using FeatureVector = std::array<uint8_t, 512>;

// The engine's own path from a plate crop to the classifier: region preparation, then
// prescale, normalisation and features of each box. One per thread (it owns an arena).
class EngineFeatures {
public:
    EngineFeatures();
    EngineFeatures(const EngineFeatures &) = delete;
    EngineFeatures &operator=(const EngineFeatures &) = delete;

    // Features of each box of a crop in plate polarity (bright characters); boxes are
    // the segmentation's boxes as x, y, w, h (the engine reads columns x .. x + w - 1).
    bool plateFeatures(const GreyImage &crop, const std::vector<PixelBox> &boxes,
                       std::vector<FeatureVector> &out);

    // Ranks the classes first..last with the engine's classifier and a given model.
    void classify(const FeatureVector &features, int first, int last, const lpr::Char_Model &model,
                  std::vector<lpr::Char_Rank> &ranking);

    lpr::Work_Arena *arena() { return &m_arena; }

private:
    std::vector<uint8_t> m_blockA;
    std::vector<uint8_t> m_blockB;
    lpr::Work_Arena m_arena{};
};

// What one worker needs to classify: its own engine scratch and a ranking buffer.
struct ClassifyScratch {
    EngineFeatures engine;
    std::vector<lpr::Char_Rank> ranking;
};

} // namespace kestrune::train
