// The trainer's margin check recomputes the classifier's distances in plain 64-bit arithmetic;
// on real characters it must reach the very distances the engine's classifier does.
#include "tests/support/test_environment.h"
#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/engine_features.h"
#include "tools/lpr-train/mqdf_trainer.h"
#include "tools/lpr-train/real_data.h"

#include "engine/char_model.h"

#include <map>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

using namespace kestrune::train;

TEST(MarginCheck, ComputesTheEnginesDistances) {
    const std::vector<RealChar> crops = loadCharCrops(sharedDataPath());
    if (crops.empty())
        GTEST_SKIP() << "no labelled characters under " << sharedDataPath().toStdString();
    const lpr::Char_Model &model = lpr::EmbeddedCharModel();
    EngineFeatures engine;
    std::vector<FeatureVector> features;
    std::vector<lpr::Char_Rank> ranking;
    int compared = 0;
    // A few characters spread over the data, each read with every class set that allows it.
    for (size_t i = 0; i < crops.size(); i += crops.size() / 12 + 1) {
        const CharRegion region = cleanRegion(crops[i]);
        ASSERT_TRUE(engine.plateFeatures(region.image, {region.box}, features)) << i;
        for (const PositionType &type : kPositionTypes) {
            if (crops[i].classIndex < type.first || crops[i].classIndex > type.last)
                continue;
            MarginReport report;
            std::map<int, int64_t> checked;
            for (const auto &[classIndex, distance] :
                 marginDistances(model, features[0], type.first, type.last, report))
                checked[classIndex] = distance;
            engine.classify(features[0], type.first, type.last, model, ranking);
            const size_t secondStage = std::min<size_t>(lpr::kSecondStageCount, ranking.size());
            ASSERT_EQ(checked.size(), secondStage);
            for (size_t r = 0; r < secondStage; ++r) {
                const auto found = checked.find(ranking[r].classIndex);
                // Classes tied at the edge of the first stage may be taken in another order.
                if (found == checked.end())
                    continue;
                EXPECT_EQ(found->second, ranking[r].distance)
                    << "character " << i << ", class " << int(ranking[r].classIndex) << ", type "
                    << type.code;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100);
}

} // namespace
} // namespace kestrune::test
