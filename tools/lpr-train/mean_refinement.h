#pragma once

#include "tools/lpr-train/training_set.h"

#include "engine/char_model.h"

#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace kestrune::train {

// Discriminative refinement of the class means: each round moves the mean of a training
// character's own class towards it and the mean of its nearest rival away from it, by how
// close the two distances lie (the derivative of a sigmoid of their difference), in the
// metric of each class's axes and weights. The axes, weights and constants stay as fitted.
struct MeanRefinementOptions {
    int rounds = 0;                    // 0 leaves the means as the class averages
    double rate = 1.0;                 // step, as a share of a class's mean pull per round
    double steepness = 0.1;            // per distance unit of the sigmoid
    int32_t chineseDistanceOffset = 0; // as the exported model lowers the Chinese classes
    int firstClass = 0;                // only the means of classes from this one on move, and only
                                       // characters of those classes teach
};

using Projection = std::array<int32_t, lpr::kPcaComponents>;

// The engine's second-stage distance of one class in floating point (the constant lowered by
// chineseDistanceOffset for a Chinese class), as the refinement weighs it.
double refinementDistance(const lpr::Char_Model &model, const Projection &projection,
                          int classIndex, int32_t chineseDistanceOffset);

// Refines model.means in place; keeps the round whose means read the validation
// characters best (validationAccuracy reads them with the model as it stands), the class
// averages included.
void refineMeans(lpr::Char_Model &model, const std::vector<const CharItem *> &train,
                 const std::vector<Projection> &projections, const MeanRefinementOptions &options,
                 int threads, const std::function<double()> &validationAccuracy, QStringList &log);

} // namespace kestrune::train
