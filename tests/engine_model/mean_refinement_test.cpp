// The trainer's refinement of the class means weighs the engine's distances in floating
// point and must give the same means whatever the number of threads.
#include "tests/support/test_environment.h"
#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/engine_features.h"
#include "tools/lpr-train/mean_refinement.h"
#include "tools/lpr-train/real_data.h"

#include "engine/char_model.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

using namespace kestrune::train;

// A few real characters spread over the data, as the classifier sees them.
std::vector<CharItem> sampleCharacters(size_t wanted) {
    const std::vector<RealChar> crops = loadCharCrops(sharedDataPath());
    std::vector<CharItem> items;
    if (crops.empty())
        return items;
    EngineFeatures engine;
    std::vector<FeatureVector> features;
    for (size_t i = 0; i < crops.size() && items.size() < wanted; i += crops.size() / wanted + 1) {
        const CharRegion region = cleanRegion(crops[i]);
        if (!engine.plateFeatures(region.image, {region.box}, features))
            continue;
        CharItem item;
        item.classIndex = crops[i].classIndex;
        item.features = features[0];
        items.push_back(item);
    }
    return items;
}

Projection project(const FeatureVector &features, const lpr::Char_Model &model) {
    Projection p{};
    lpr::PcaProject(features.data(), p.data(), model);
    return p;
}

TEST(MeanRefinement, WeighsTheEnginesDistances) {
    const std::vector<CharItem> items = sampleCharacters(24);
    if (items.empty())
        GTEST_SKIP() << "no labelled characters under " << sharedDataPath().toStdString();
    const lpr::Char_Model &model = lpr::EmbeddedCharModel();
    EngineFeatures engine;
    std::vector<lpr::Char_Rank> ranking;
    int compared = 0;
    for (const CharItem &item : items) {
        const Projection p = project(item.features, model);
        for (const PositionType &type : kPositionTypes) {
            engine.classify(item.features, type.first, type.last, model, ranking);
            for (size_t r = 0; r < std::min<size_t>(lpr::kSecondStageCount, ranking.size()); ++r) {
                // The engine floors every one of the 128 terms of each axis projection,
                // which moves its distances by a few units either way.
                EXPECT_NEAR(refinementDistance(model, p, ranking[r].classIndex, 0),
                            ranking[r].distance, 1 + 0.02 * ranking[r].distance)
                    << "class " << int(ranking[r].classIndex) << ", type " << type.code;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 500);
}

TEST(MeanRefinement, GivesTheSameMeansOnAnyNumberOfThreads) {
    const std::vector<CharItem> items = sampleCharacters(200);
    if (items.empty())
        GTEST_SKIP() << "no labelled characters under " << sharedDataPath().toStdString();
    const lpr::Char_Model &embedded = lpr::EmbeddedCharModel();
    std::vector<const CharItem *> train;
    std::vector<Projection> projections;
    for (const CharItem &item : items) {
        train.push_back(&item);
        projections.push_back(project(item.features, embedded));
    }
    MeanRefinementOptions options;
    options.rounds = 3;
    options.rate = 2;
    auto refined = [&](int threads) {
        auto model = std::make_unique<lpr::Char_Model>(embedded);
        // Every round reads "better", so the last one is kept.
        double round = 0;
        QStringList log;
        refineMeans(
            *model, train, projections, options, threads, [&] { return ++round; }, log);
        return model;
    };
    const auto one = refined(1);
    const auto four = refined(4);
    EXPECT_EQ(std::memcmp(one->means, four->means, sizeof one->means), 0);
    EXPECT_NE(std::memcmp(one->means, embedded.means, sizeof one->means), 0)
        << "the refinement moved no mean";
}

} // namespace
} // namespace kestrune::test
