/*
 * Refines a fitted model's class means by gradient steps on a sigmoid of the gap between a
 * training character's distance to its own class and to its nearest rival, copying the engine's
 * two-stage classification in floating point. metricOf turns each class's fixed-point axes,
 * weights and constant into doubles once; distance evaluates the second-stage distance and hands
 * back the axis projections, which pull reuses for the gradient direction. refineMeans sums
 * gradients over fixed chunks in parallel, steps the means, writes them rounded into the model and
 * calls the validation callback after every round, keeping the best round. The axes, weights,
 * divisor and constants must already be filled in the model, since only the means change.
 */
#include "tools/lpr-train/mean_refinement.h"

#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/mqdf_trainer.h"
#include "tools/lpr-train/parallel_for.h"

#include "engine/char_classes.h"
#include "engine/char_classifier.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace kestrune::train {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr int kComponents = lpr::kPcaComponents;
constexpr int kAxes = lpr::kMqdfAxes;
// The engine's distance in floating point: d = ((f |y|^2 - sum w/1024 (axis.y)^2) / 1024
// * 64 / divisor + constant) / 1024, f = 8 for the military classes' first stage.
constexpr double kSquareUnit = 1.0 / (1 << (2 * lpr::kMeanDifferenceShift + lpr::kMeanSquareShift));
// Gradients are summed over a fixed number of chunks, so the sum does not depend on the
// number of threads.
constexpr size_t kChunks = 64;

// One class's second-stage parameters in doubles, built once per refinement from the model tables.
struct ClassMetric {
    MatrixXd axes;    // 128 x 32, unit columns
    VectorXd weights; // 32, in units of 1
    double firstStageFactor = 1;
    double constant = 0; // in engine distance units times 1024
};

// p receives the projections of y onto the class axes, so callers can reuse them for pull. The
// quadratic f|y|^2 - sum w p^2 is scaled as the engine scales it, with real division in place of
// integer shifts.
double distance(const ClassMetric &metric, const VectorXd &y, double divisor, VectorXd &p) {
    p = metric.axes.transpose() * y;
    const double quadratic =
        metric.firstStageFactor * y.squaredNorm() - p.cwiseAbs2().dot(metric.weights);
    return (quadratic * kSquareUnit * lpr::kDistanceScale / divisor + metric.constant) /
           (1 << lpr::kDistanceShift);
}

// Gradient direction of a class's distance in its mean, up to the common factor -2.
VectorXd pull(const ClassMetric &metric, const VectorXd &y, const VectorXd &p) {
    return metric.firstStageFactor * y - metric.axes * metric.weights.cwiseProduct(p);
}

// Military classes take the engine's first-stage factor. For classes up to kLastChineseClass the
// constant is lowered by the Chinese offset times 1 << kDistanceShift, just as trainModel lowers
// it at export.
ClassMetric metricOf(const lpr::Char_Model &model, int c, int32_t chineseDistanceOffset) {
    ClassMetric m;
    m.axes.resize(kComponents, kAxes);
    m.weights.resize(kAxes);
    for (int a = 0; a < kAxes; ++a) {
        for (int k = 0; k < kComponents; ++k)
            m.axes(k, a) = double(model.axes[c][a][k]) / (1 << lpr::kAxisShift);
        m.weights[a] = double(model.weights[c][a]) / lpr::kWeightUnit;
    }
    m.firstStageFactor =
        c >= kFirstMilitaryClass && c <= kLastMilitaryClass ? lpr::kMilitaryDistanceFactor : 1;
    m.constant =
        double(model.weights[c][kAxes]) -
        (c <= kLastChineseClass ? double(chineseDistanceOffset) : 0) * (1 << lpr::kDistanceShift);
    return m;
}

} // namespace

// The projection is an integer engine projection; the mean is the model's stored 16-bit mean.
double refinementDistance(const lpr::Char_Model &model, const Projection &projection,
                          int classIndex, int32_t chineseDistanceOffset) {
    VectorXd y(kComponents), p(kAxes);
    for (int k = 0; k < kComponents; ++k)
        y[k] = double(projection[size_t(k)]) - model.means[classIndex][k];
    return distance(metricOf(model, classIndex, chineseDistanceOffset), y, model.divisor, p);
}

void refineMeans(lpr::Char_Model &model, const std::vector<const CharItem *> &train,
                 const std::vector<Projection> &projections, const MeanRefinementOptions &o,
                 int threads, const std::function<double()> &validationAccuracy, QStringList &log) {
    // With no rounds the model is untouched and nothing is logged.
    if (o.rounds <= 0)
        return;
    // counts holds training characters per class. A class with none never moves, since its update
    // is skipped.
    std::vector<ClassMetric> metrics(kClassCount);
    std::vector<int> counts(kClassCount, 0);
    for (const CharItem *item : train)
        ++counts[size_t(item->classIndex)];
    MatrixXd means(kComponents, kClassCount);
    for (int c = 0; c < kClassCount; ++c) {
        metrics[size_t(c)] = metricOf(model, c, o.chineseDistanceOffset);
        for (int k = 0; k < kComponents; ++k)
            means(k, c) = model.means[c][k];
    }
    const double divisor = model.divisor;
    // Means are rounded and clamped to ±32767 back into the model, because the validation callback
    // reads the model as it stands.
    auto storeMeans = [&](const MatrixXd &m) {
        for (int c = 0; c < kClassCount; ++c)
            for (int k = 0; k < kComponents; ++k)
                model.means[c][k] = int16_t(std::clamp(std::lround(m(k, c)), -32767L, 32767L));
    };
    // Round 0 is the class averages, so when no round beats them bestRound stays 0 and the
    // averages are restored.
    double bestAccuracy = validationAccuracy();
    MatrixXd bestMeans = means;
    int bestRound = 0;
    log << QStringLiteral("mean refinement: round 0, validation top-1 %1 %")
               .arg(100 * bestAccuracy, 0, 'f', 3);
    const size_t chunkSize = (train.size() + kChunks - 1) / kChunks;
    for (int round = 1; round <= o.rounds; ++round) {
        std::vector<MatrixXd> gradients(kChunks, MatrixXd::Zero(kComponents, kClassCount));
        std::vector<double> losses(kChunks, 0);
        // Each chunk writes only its own gradient and loss slots, so no locking is needed. Adding
        // the chunks in order gives the same sum for any thread count.
        parallelFor(kChunks, threads, [&](size_t chunk) {
            MatrixXd &g = gradients[chunk];
            VectorXd x(kComponents), y(kComponents), p(kAxes), pTrue(kAxes), yTrue(kComponents);
            std::vector<std::pair<double, int>> firstStage;
            for (size_t i = chunk * chunkSize; i < std::min(train.size(), (chunk + 1) * chunkSize);
                 ++i) {
                const CharItem &item = *train[i];
                if (item.classIndex < o.firstClass)
                    continue;
                lpr::Char_Class_Range range{};
                lpr::PositionTypeRange(naturalPositionType(item), &range);
                for (int k = 0; k < kComponents; ++k)
                    x[k] = projections[i][size_t(k)];
                // The engine's shortlist: the nearest means by the first stage.
                firstStage.clear();
                for (int c = range.first; c <= range.last; ++c)
                    firstStage.push_back(
                        {metrics[size_t(c)].firstStageFactor * (x - means.col(c)).squaredNorm(),
                         c});
                const size_t shortlist =
                    std::min<size_t>(lpr::kSecondStageCount, firstStage.size());
                std::partial_sort(firstStage.begin(), firstStage.begin() + long(shortlist),
                                  firstStage.end());
                // The true class is measured and pulled even when it misses the shortlist.
                const int truth = item.classIndex;
                yTrue = x - means.col(truth);
                const double dTrue = distance(metrics[size_t(truth)], yTrue, divisor, pTrue);
                int rival = -1;
                double dRival = 0;
                VectorXd pRival(kAxes);
                // The rival is the shortlisted class, other than the truth and not below
                // firstClass, with the smallest second-stage distance. pRival keeps its
                // projections because p is overwritten by later candidates.
                for (size_t r = 0; r < shortlist; ++r) {
                    const int c = firstStage[r].second;
                    if (c == truth || c < o.firstClass)
                        continue;
                    y = x - means.col(c);
                    const double d = distance(metrics[size_t(c)], y, divisor, p);
                    if (rival < 0 || d < dRival) {
                        rival = c;
                        dRival = d;
                        pRival = p;
                    }
                }
                // A shortlist with no admissible rival adds neither loss nor gradient.
                if (rival < 0)
                    continue;
                // Example: steepness 0.1, dTrue 50 and dRival 30 give margin 2, loss 0.881 and
                // weight 4 x 0.881 x 0.119 ≈ 0.42. The weight is 1 at a margin of 0 and falls
                // below 1e-4 once |margin| exceeds about 10.6.
                const double margin = o.steepness * (dTrue - dRival);
                const double loss = 1 / (1 + std::exp(-margin));
                losses[chunk] += loss;
                const double weight = 4 * loss * (1 - loss);
                if (weight < 1e-4)
                    continue;
                // Adding the pull to the true mean lowers its distance to x; subtracting it from
                // the rival's mean raises the rival's distance. y is recomputed for the rival
                // because the shortlist loop overwrote it.
                g.col(truth) += weight * pull(metrics[size_t(truth)], yTrue, pTrue);
                y = x - means.col(rival);
                g.col(rival) -= weight * pull(metrics[size_t(rival)], y, pRival);
            }
        });
        MatrixXd total = MatrixXd::Zero(kComponents, kClassCount);
        double loss = 0;
        for (size_t chunk = 0; chunk < kChunks; ++chunk) {
            total += gradients[chunk];
            loss += losses[chunk];
        }
        // Each mean moves by rate times its summed pull over its own training count, so a class's
        // step is its average pull.
        for (int c = 0; c < kClassCount; ++c)
            if (counts[size_t(c)] > 0)
                means.col(c) += o.rate * total.col(c) / double(counts[size_t(c)]);
        storeMeans(means);
        const double acc = validationAccuracy();
        // The logged loss is averaged over all training characters, skipped ones included;
        // max(..., 1) avoids dividing by zero.
        log << QStringLiteral("mean refinement: round %1, training loss %2, validation top-1 %3 %")
                   .arg(round)
                   .arg(loss / double(std::max<size_t>(train.size(), 1)), 0, 'f', 5)
                   .arg(100 * acc, 0, 'f', 3);
        // A round must beat the best by more than 1e-9 to be kept, so ties keep the earlier round.
        if (acc > bestAccuracy + 1e-9) {
            bestAccuracy = acc;
            bestMeans = means;
            bestRound = round;
        }
    }
    // The best means are written back even when a later round was the last one stored.
    storeMeans(bestMeans);
    log << QStringLiteral("mean refinement: kept round %1 (validation top-1 %2 %)")
               .arg(bestRound)
               .arg(100 * bestAccuracy, 0, 'f', 3);
}

} // namespace kestrune::train
