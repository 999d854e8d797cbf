/*
 * Fits the engine's MQDF character tables from the training characters. A class-balanced PCA of
 * the 512 features is quantised into the 16-bit component table at a chosen scale. Class means and
 * shrunk covariances are then taken from the engine's own integer projections; each class's 32
 * leading axes give weights and constants for a minor eigenvalue delta chosen on the validation
 * characters, and a confidence shift is calibrated, with optional mean refinement before or after
 * it. trainModel drives these steps and checks the fixed-point margins on the validation and
 * held-out characters; when they fail it shrinks the scale and retries, at most six times,
 * returning without a model if none passes.
 */
#include "tools/lpr-train/mqdf_trainer.h"

#include "tools/lpr-train/char_classes.h"
#include "tools/lpr-train/parallel_for.h"

#include "engine/char_classes.h"
#include "engine/char_classifier.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace kestrune::train {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr int kFeatures = 512;
constexpr int kComponents = lpr::kPcaComponents;
constexpr int kAxes = lpr::kMqdfAxes;
// 46340^2 = 2147395600 fits below 2^31 - 1, while 46341^2 does not.
constexpr double kSquareLimit = 46340; // largest value whose square fits 32 bits
constexpr double kInt32Limit = 2147483647.0;
constexpr int32_t kDivisor = 177;
// Distance times 1024 per unit of delta times Q: 1024 * 177 / 64 = 2832.
constexpr double kDistanceUnit = double(1 << lpr::kDistanceShift) * kDivisor / lpr::kDistanceScale;

VectorXd featureVector(const CharItem &item) {
    VectorXd v(kFeatures);
    for (int i = 0; i < kFeatures; ++i)
        v[i] = item.features[size_t(i)];
    return v;
}

struct Pca {
    MatrixXd components; // 512 x 128, unit columns orthogonal to the mean direction
};

// Each class is shuffled with the seeded generator and capped at pcaSamplesPerClass characters, in
// class order, so a seed gives the same sample on the same standard library.
Pca globalPca(const std::vector<std::vector<const CharItem *>> &byClass, const TrainerOptions &o,
              QStringList &log) {
    std::mt19937 rng(o.seed);
    std::vector<std::vector<const CharItem *>> sample(byClass.size());
    for (size_t c = 0; c < byClass.size(); ++c) {
        sample[c] = byClass[c];
        std::shuffle(sample[c].begin(), sample[c].end(), rng);
        if (int(sample[c].size()) > o.pcaSamplesPerClass)
            sample[c].resize(size_t(o.pcaSamplesPerClass));
    }
    // Class-balanced mean and scatter: every class weighs the same.
    VectorXd mean = VectorXd::Zero(kFeatures);
    int classes = 0;
    for (const auto &s : sample) {
        if (s.empty())
            continue;
        VectorXd m = VectorXd::Zero(kFeatures);
        for (const CharItem *item : s)
            m += featureVector(*item);
        mean += m / double(s.size());
        ++classes;
    }
    mean /= double(std::max(classes, 1));
    MatrixXd scatter = MatrixXd::Zero(kFeatures, kFeatures);
    for (const auto &s : sample) {
        if (s.empty())
            continue;
        MatrixXd centred(kFeatures, Eigen::Index(s.size()));
        for (size_t i = 0; i < s.size(); ++i)
            centred.col(Eigen::Index(i)) = featureVector(*s[i]) - mean;
        scatter += centred * centred.transpose() / double(s.size());
    }
    scatter /= double(std::max(classes, 1));
    // Remove the direction of the global mean, so the projection of the mean is 0 and
    // the class means stay small enough for 16 bits.
    const VectorXd u = mean.normalized();
    const MatrixXd p = MatrixXd::Identity(kFeatures, kFeatures) - u * u.transpose();
    const MatrixXd projected = p * scatter * p;
    Eigen::SelfAdjointEigenSolver<MatrixXd> eig(projected);
    Pca pca;
    pca.components.resize(kFeatures, kComponents);
    double kept = 0, total = eig.eigenvalues().sum();
    // SelfAdjointEigenSolver sorts eigenvalues ascending, so column kFeatures - 1 - k holds the
    // k-th largest. The logged share compares the kept eigenvalues with the whole sum.
    for (int k = 0; k < kComponents; ++k) {
        VectorXd v = eig.eigenvectors().col(kFeatures - 1 - k);
        // A fixed sign makes the tables reproducible across eigen solvers.
        Eigen::Index arg;
        v.cwiseAbs().maxCoeff(&arg);
        if (v[arg] < 0)
            v = -v;
        pca.components.col(k) = v;
        kept += eig.eigenvalues()[kFeatures - 1 - k];
    }
    log << QStringLiteral("PCA: %1 classes, %2 % of the class-balanced variance in 128 components")
               .arg(classes)
               .arg(100 * kept / total, 0, 'f', 2);
    return pca;
}

// The clamp is symmetric, so -32768 never appears.
int16_t toInt16(double v) {
    return int16_t(std::clamp(std::lround(v), -32767L, 32767L));
}

// Projections of items with a model's component matrix, through the engine.
std::vector<std::array<int32_t, kComponents>>
projectAll(const lpr::Char_Model &model, const std::vector<const CharItem *> &items, int threads) {
    std::vector<std::array<int32_t, kComponents>> out(items.size());
    parallelFor(items.size(), threads, [&](size_t i) {
        lpr::PcaProject(items[i]->features.data(), out[i].data(), model);
    });
    return out;
}

struct ClassStats {
    std::vector<VectorXd> eigenvalues; // per class, descending, 128
    std::vector<MatrixXd> axes;        // per class, 128 x 32
};

// Writes each class's rounded mean into the model as a side effect, with 0 for a class without
// characters. Covariances are centred on those rounded means and divided by n - 1.
ClassStats classStatistics(lpr::Char_Model &model, const std::vector<const CharItem *> &train,
                           const std::vector<std::array<int32_t, kComponents>> &proj,
                           double shrinkSamples) {
    std::vector<std::vector<size_t>> byClass(kClassCount);
    for (size_t i = 0; i < train.size(); ++i)
        byClass[size_t(train[i]->classIndex)].push_back(i);
    std::vector<MatrixXd> cov(kClassCount, MatrixXd::Zero(kComponents, kComponents));
    MatrixXd pooled = MatrixXd::Zero(kComponents, kComponents);
    int pooledClasses = 0;
    for (int c = 0; c < kClassCount; ++c) {
        const auto &idx = byClass[size_t(c)];
        VectorXd mean = VectorXd::Zero(kComponents);
        for (size_t i : idx)
            for (int k = 0; k < kComponents; ++k)
                mean[k] += proj[i][size_t(k)];
        if (!idx.empty())
            mean /= double(idx.size());
        for (int k = 0; k < kComponents; ++k)
            model.means[c][k] = toInt16(mean[k]);
        // Classes with fewer than two characters keep a zero covariance and stay out of the pooled
        // average.
        if (idx.size() < 2)
            continue;
        MatrixXd centred(kComponents, Eigen::Index(idx.size()));
        for (size_t j = 0; j < idx.size(); ++j)
            for (int k = 0; k < kComponents; ++k)
                centred(k, Eigen::Index(j)) = proj[idx[j]][size_t(k)] - model.means[c][k];
        cov[size_t(c)] = centred * centred.transpose() / double(idx.size() - 1);
        pooled += cov[size_t(c)];
        ++pooledClasses;
    }
    pooled /= double(std::max(pooledClasses, 1));
    ClassStats stats;
    stats.eigenvalues.resize(kClassCount);
    stats.axes.resize(kClassCount);
    for (int c = 0; c < kClassCount; ++c) {
        const double n = double(byClass[size_t(c)].size());
        // Shrinkage weight: n = 30 with shrinkSamples 10 gives a = 0.75. A class without
        // characters gets a = 0 and uses the pooled covariance alone.
        const double a = n / (n + shrinkSamples);
        const MatrixXd shrunk = a * cov[size_t(c)] + (1 - a) * pooled;
        Eigen::SelfAdjointEigenSolver<MatrixXd> eig(shrunk);
        // Eigenvalues are reversed to descending so they line up with the axes taken from the top.
        stats.eigenvalues[size_t(c)] = eig.eigenvalues().reverse();
        MatrixXd axes(kComponents, kAxes);
        for (int a2 = 0; a2 < kAxes; ++a2) {
            VectorXd v = eig.eigenvectors().col(kComponents - 1 - a2);
            Eigen::Index arg;
            v.cwiseAbs().maxCoeff(&arg);
            if (v[arg] < 0)
                v = -v;
            axes.col(a2) = v;
        }
        stats.axes[size_t(c)] = axes;
    }
    return stats;
}

// Averages, over every class, the mean of its trailing kComponents - kAxes eigenvalues, the
// variances the 32 axes do not model.
double pooledMinorEigenvalue(const ClassStats &stats) {
    double sum = 0;
    for (const VectorXd &ev : stats.eigenvalues)
        sum += ev.tail(kComponents - kAxes).mean();
    return sum / double(stats.eigenvalues.size());
}

// Axes, weights and constants for a given delta; constants without the common offset.
void fillSecondStage(lpr::Char_Model &model, const ClassStats &stats, double delta,
                     int32_t offset) {
    for (int c = 0; c < kClassCount; ++c) {
        double logSum = 0;
        for (int a = 0; a < kAxes; ++a) {
            for (int k = 0; k < kComponents; ++k)
                model.axes[c][a][k] = toInt16((1 << lpr::kAxisShift) * stats.axes[size_t(c)](k, a));
            const double lambda = std::max(stats.eigenvalues[size_t(c)][a], 1e-9);
            const long w =
                std::clamp(std::lround(lpr::kWeightUnit * (1 - delta / lambda)), -2048L, 1016L);
            model.weights[c][a] = int32_t(w);
            // The variance the clamped weight stands for.
            logSum += std::log(1 / (1 - double(w) / lpr::kWeightUnit));
        }
        // The constant is delta times the summed log variance ratios, converted to engine units
        // times 1024 by kDistanceUnit, plus the offset; it is clamped to ±2e9.
        const double constant = delta / kDistanceUnit * logSum + offset;
        model.weights[c][kAxes] =
            int32_t(std::clamp(std::lround(constant), -2000000000L, 2000000000L));
    }
    model.divisor = kDivisor;
}

struct Read {
    int truth;
    int best;
    int32_t d1;
    int32_t d2;
    int32_t worst; // smallest of the ten distances
};

// Each thread reuses its own ClassifyScratch. Characters are ranked only within the class range of
// their natural position type.
std::vector<Read> readAll(const lpr::Char_Model &model, const std::vector<const CharItem *> &items,
                          int threads) {
    std::vector<Read> reads(items.size());
    parallelForWith<ClassifyScratch>(items.size(), threads, [&](ClassifyScratch &s, size_t i) {
        lpr::Char_Class_Range range{};
        lpr::PositionTypeRange(naturalPositionType(*items[i]), &range);
        s.engine.classify(items[i]->features, range.first, range.last, model, s.ranking);
        Read r{items[i]->classIndex, s.ranking[0].classIndex, s.ranking[0].distance,
               s.ranking[1].distance, INT32_MAX};
        for (size_t k = 0; k < std::min<size_t>(10, s.ranking.size()); ++k)
            r.worst = std::min(r.worst, s.ranking[k].distance);
        reads[i] = r;
    });
    return reads;
}

// An empty set scores 0.
double accuracy(const std::vector<Read> &reads) {
    if (reads.empty())
        return 0;
    size_t right = 0;
    for (const Read &r : reads)
        right += r.truth == r.best;
    return double(right) / double(reads.size());
}

// Smallest distance a calibration leaves on the margin-checked characters.
constexpr int32_t kLowestDistance = 8;

// Shift (in whole distance units), keeping every distance above 0: with a target, the
// largest that keeps that share of the right reads at or above 56; without one, the one
// that best separates right reads (confidence at or above 56) from wrong ones (below).
int chooseShift(const std::vector<Read> &reads, int32_t minDistance, double target,
                QStringList &log) {
    const int lowest = -(minDistance - kLowestDistance);
    if (target > 0) {
        std::vector<DistancePair> right;
        for (const Read &r : reads)
            if (r.best == r.truth)
                right.push_back({r.d1, r.d2});
        const int shift = largestShiftKeepingShare(right, lowest, target);
        log << QStringLiteral("confidence calibration: shift %1 (right >= 56 at least %2)")
                   .arg(shift)
                   .arg(target);
        return shift;
    }
    int bestShift = 0;
    double bestScore = -1;
    for (int shift = lowest; shift <= lowest + kCalibrationShiftRange; shift += 1) {
        size_t right = 0, rightHigh = 0, wrong = 0, wrongLow = 0;
        for (const Read &r : reads) {
            const uint8_t conf = lpr::CharConfidence(r.d1 + shift, r.d2 + shift);
            if (r.best == r.truth) {
                ++right;
                rightHigh += conf >= 56;
            } else {
                ++wrong;
                wrongLow += conf < 56;
            }
        }
        // The score adds the share of right reads at confidence 56 or more to the share of wrong
        // reads below it, so it lies between 0 and 2. With no reads every score is 0 and lowest is
        // chosen.
        const double score = double(rightHigh) / double(std::max<size_t>(right, 1)) +
                             double(wrongLow) / double(std::max<size_t>(wrong, 1));
        if (score > bestScore + 1e-9) {
            bestScore = score;
            bestShift = shift;
        }
    }
    log << QStringLiteral("confidence calibration: shift %1 (right >= 56 plus wrong < 56 = %2)")
               .arg(bestShift)
               .arg(bestScore, 0, 'f', 4);
    return bestShift;
}

} // namespace

// Scans upward from lowest and stops at the first shift where fewer than share of the reads keep
// confidence 56, so a later shift that passes again is never chosen. If lowest itself fails, or
// there are no reads, lowest is returned.
int largestShiftKeepingShare(const std::vector<DistancePair> &reads, int lowest, double share) {
    if (reads.empty())
        return lowest;
    int chosen = lowest;
    for (int shift = lowest; shift <= lowest + kCalibrationShiftRange; ++shift) {
        size_t high = 0;
        for (const DistancePair &r : reads)
            high += lpr::CharConfidence(r.best + shift, r.second + shift) >= 56;
        if (double(high) < share * double(reads.size()))
            break;
        chosen = shift;
    }
    return chosen;
}

// A character with a plate position takes that position's type code; otherwise the code depends
// only on whether the class is Chinese.
char naturalPositionType(const CharItem &item) {
    if (item.position >= 0)
        return plateTypeForPosition(item.position).code;
    return isChineseClass(item.classIndex) ? '*' : '&';
}

// Every recorded intermediate must stay below its 32-bit limit, and every distance must be
// positive and fit in int32.
bool MarginReport::ok() const {
    return maxT < 1 && maxD1 < 1 && maxP < 1 && maxProduct < 1 && maxTerm < 1 && minDistance > 0 &&
           maxDistance < int64_t(kInt32Limit);
}

QString MarginReport::describe() const {
    return QStringLiteral("max |t| %1, max d1 %2, max |p| %3, max |x*axis| %4, max weighted "
                          "axis term %5 (fractions of the 32-bit limits); distances %6 .. %7")
        .arg(maxT, 0, 'f', 3)
        .arg(maxD1, 0, 'f', 3)
        .arg(maxP, 0, 'f', 3)
        .arg(maxProduct, 0, 'f', 3)
        .arg(maxTerm, 0, 'f', 3)
        .arg(minDistance)
        .arg(maxDistance);
}

// Recomputes the engine's integer distance in 64 bits and records each intermediate as a fraction
// of its limit. t and p are measured against 46340 because they get squared; d1, products and
// weighted terms are measured against the int32 maximum. Pairs come back in first-stage order for
// the kSecondStageCount nearest classes.
std::vector<std::pair<int, int64_t>> marginDistances(const lpr::Char_Model &model,
                                                     const FeatureVector &features, int first,
                                                     int last, MarginReport &report) {
    std::array<int32_t, kComponents> proj{};
    lpr::PcaProject(features.data(), proj.data(), model);
    std::vector<std::pair<int64_t, int>> d1s;
    for (int c = first; c <= last; ++c) {
        int64_t d1 = 0;
        for (int k = 0; k < kComponents; ++k) {
            const int64_t tk =
                (int64_t(proj[size_t(k)]) - model.means[c][k]) >> lpr::kMeanDifferenceShift;
            report.maxT = std::max(report.maxT, std::abs(double(tk)) / kSquareLimit);
            d1 += (tk * tk) >> lpr::kMeanSquareShift;
        }
        // The military factor is applied before maxD1 is recorded, so the check covers the
        // multiplied sum.
        if (c >= kFirstMilitaryClass && c <= kLastMilitaryClass)
            d1 *= lpr::kMilitaryDistanceFactor;
        report.maxD1 = std::max(report.maxD1, double(d1) / kInt32Limit);
        d1s.push_back({d1, c});
    }
    std::sort(d1s.begin(), d1s.end());
    std::vector<std::pair<int, int64_t>> distances;
    for (size_t r = 0; r < std::min<size_t>(lpr::kSecondStageCount, d1s.size()); ++r) {
        const int c = d1s[r].second;
        int64_t s = 0;
        for (int a = 0; a < kAxes; ++a) {
            int64_t p = 0;
            for (int k = 0; k < kComponents; ++k) {
                const int64_t prod =
                    (int64_t(proj[size_t(k)]) - model.means[c][k]) * model.axes[c][a][k];
                report.maxProduct =
                    std::max(report.maxProduct, std::abs(double(prod)) / kInt32Limit);
                p += prod >> lpr::kAxisShift;
            }
            report.maxP = std::max(report.maxP, std::abs(double(p)) / kSquareLimit);
            const int64_t term = ((p * p) >> lpr::kAxisSquareShift) * model.weights[c][a];
            report.maxTerm = std::max(report.maxTerm, std::abs(double(term)) / kInt32Limit);
            s += term >> lpr::kWeightShift;
        }
        const int64_t d = ((((d1s[r].first - s) * lpr::kDistanceScale) / model.divisor) +
                           model.weights[c][kAxes]) >>
                          lpr::kDistanceShift;
        report.minDistance = std::min(report.minDistance, d);
        report.maxDistance = std::max(report.maxDistance, d);
        distances.push_back({c, d});
    }
    return distances;
}

// Each character is checked in every position type whose class range holds its class. Per-thread
// reports merge by maxima and minima.
MarginReport checkMargins(const lpr::Char_Model &model, const std::vector<const CharItem *> &items,
                          int threads) {
    MarginReport total;
    parallelForWith<MarginReport>(
        items.size(), threads,
        [&](MarginReport &local, size_t i) {
            const CharItem &item = *items[i];
            for (const PositionType &type : kPositionTypes) {
                if (item.classIndex >= type.first && item.classIndex <= type.last)
                    marginDistances(model, item.features, type.first, type.last, local);
            }
        },
        [&total](const MarginReport &local) {
            total.maxT = std::max(total.maxT, local.maxT);
            total.maxD1 = std::max(total.maxD1, local.maxD1);
            total.maxP = std::max(total.maxP, local.maxP);
            total.maxProduct = std::max(total.maxProduct, local.maxProduct);
            total.maxTerm = std::max(total.maxTerm, local.maxTerm);
            total.minDistance = std::min(total.minDistance, local.minDistance);
            total.maxDistance = std::max(total.maxDistance, local.maxDistance);
        });
    return total;
}

TrainedModel trainModel(const TrainingSet &set, const TrainerOptions &o) {
    TrainedModel result;
    QStringList &log = result.log;
    std::vector<const CharItem *> train, validation, checked;
    std::vector<std::vector<const CharItem *>> byClass(kClassCount);
    // Characters in other splits, such as Excluded, take no part in training or checking.
    for (const CharItem &item : set.items) {
        // The margins are checked on what the model has not seen.
        if (item.split == Split::Validation || item.split == Split::HeldOut)
            checked.push_back(&item);
        if (item.split == Split::Train) {
            train.push_back(&item);
            byClass[size_t(item.classIndex)].push_back(&item);
        } else if (item.split == Split::Validation) {
            validation.push_back(&item);
        }
    }
    log << QStringLiteral("items: %1 training, %2 validation, %3 checked for margins")
               .arg(train.size())
               .arg(validation.size())
               .arg(checked.size());
    const Pca pca = globalPca(byClass, o, log);

    // Scale: unit-scale statistics first, then the largest scale that keeps the
    // matrix and the means in 16 bits and the pooled minor eigenvalue at its target.
    MatrixXd z(kComponents, Eigen::Index(train.size()));
    for (size_t i = 0; i < train.size(); ++i)
        z.col(Eigen::Index(i)) = pca.components.transpose() * featureVector(*train[i]);
    MatrixXd classMeans = MatrixXd::Zero(kComponents, kClassCount);
    std::vector<int> counts(kClassCount, 0);
    for (size_t i = 0; i < train.size(); ++i) {
        classMeans.col(train[i]->classIndex) += z.col(Eigen::Index(i));
        ++counts[size_t(train[i]->classIndex)];
    }
    MatrixXd pooled = MatrixXd::Zero(kComponents, kComponents);
    for (int c = 0; c < kClassCount; ++c)
        if (counts[size_t(c)] > 0)
            classMeans.col(c) /= counts[size_t(c)];
    for (size_t i = 0; i < train.size(); ++i) {
        const VectorXd d = z.col(Eigen::Index(i)) - classMeans.col(train[i]->classIndex);
        pooled += d * d.transpose() / double(counts[size_t(train[i]->classIndex)]);
    }
    pooled /= kClassCount;
    Eigen::SelfAdjointEigenSolver<MatrixXd> pooledEig(pooled);
    const double unitMinor = pooledEig.eigenvalues().head(kComponents - kAxes).mean();
    // Eigenvalues grow with the square of the scale, so sDelta brings the pooled minor eigenvalue
    // to targetDelta; for example unitMinor 0.01 and targetDelta 400 give sDelta 200. 32000 and
    // 28000 leave headroom below 32767.
    const double sMatrix = 32000 / pca.components.cwiseAbs().maxCoeff();
    const double sMeans = 28000 / classMeans.cwiseAbs().maxCoeff();
    const double sDelta = std::sqrt(o.targetDelta / unitMinor);
    double scale = std::min({sMatrix, sMeans, sDelta});
    log << QStringLiteral("scale limits: matrix %1, means %2, minor eigenvalue %3")
               .arg(sMatrix, 0, 'f', 1)
               .arg(sMeans, 0, 'f', 1)
               .arg(sDelta, 0, 'f', 1);

    // Each attempt starts from a zeroed model, so nothing from a refused scale carries over.
    for (int attempt = 0; attempt < 6; ++attempt) {
        auto model = std::make_unique<lpr::Char_Model>();
        *model = lpr::Char_Model{};
        model->revision = o.revision;
        model->divisor = kDivisor;
        for (int k = 0; k < kComponents; ++k)
            for (int i = 0; i < kFeatures; ++i)
                model->components[k][i] = toInt16(scale * pca.components(i, k));
        const auto proj = projectAll(*model, train, o.threads);
        const ClassStats stats = classStatistics(*model, train, proj, o.shrinkSamples);
        const double delta0 = pooledMinorEigenvalue(stats);

        // The minor eigenvalue that reads the validation characters best.
        double bestAccuracy = -1, bestFactor = 1;
        // Factors are compared with offset 0. A common offset moves every distance equally and
        // does not change the top-1 reads.
        for (double factor : o.deltaFactors) {
            fillSecondStage(*model, stats, factor * delta0, 0);
            const double acc = accuracy(readAll(*model, validation, o.threads));
            log << QStringLiteral("  delta %1 x %2: validation top-1 %3 %")
                       .arg(factor)
                       .arg(delta0, 0, 'f', 0)
                       .arg(100 * acc, 0, 'f', 3);
            if (acc > bestAccuracy + 1e-9) {
                bestAccuracy = acc;
                bestFactor = factor;
            }
        }
        const double delta = bestFactor * delta0;
        // Constants first so that the smallest class term is 0, then the shift that best
        // separates right and wrong reads; with the margins of the model so calibrated.
        struct Calibration {
            int32_t minConstant = INT32_MAX;
            int shift = 0;
            MarginReport margins;
        };
        // Filling once with offset 0 finds the smallest constant; refilling with its negation
        // makes it 0. The shift is then chosen from the margin-checked minimum distance, clamped
        // to int32.
        auto calibrate = [&] {
            Calibration c;
            fillSecondStage(*model, stats, delta, 0);
            for (int k = 0; k < kClassCount; ++k)
                c.minConstant = std::min(c.minConstant, model->weights[k][kAxes]);
            fillSecondStage(*model, stats, delta, -c.minConstant);
            const auto reads = readAll(*model, validation, o.threads);
            c.margins = checkMargins(*model, checked, o.threads);
            c.shift =
                chooseShift(reads, int32_t(std::min<int64_t>(c.margins.minDistance, INT32_MAX)),
                            o.calibrationTarget, log);
            return c;
        };
        // With holdCalibration the calibration, margins included, comes from the unrefined means
        // and is reused afterwards; otherwise it runs after refinement.
        const Calibration unrefined = o.holdCalibration ? calibrate() : Calibration{};
        // Refinement starts from constants with offset 0. The common offset cancels in the
        // distance differences it uses, but the Chinese offset does not, so that offset is passed
        // on.
        if (o.meanRefinement.rounds > 0) {
            fillSecondStage(*model, stats, delta, 0);
            MeanRefinementOptions refinement = o.meanRefinement;
            refinement.chineseDistanceOffset = o.chineseDistanceOffset;
            refineMeans(
                *model, train, proj, refinement, o.threads,
                [&] { return accuracy(readAll(*model, validation, o.threads)); }, log);
        }
        // The constants do not depend on the means: a held calibration stays valid.
        const Calibration calibration = o.holdCalibration ? unrefined : calibrate();
        const int32_t minConstant = calibration.minConstant;
        const int shift = calibration.shift;
        // Example, with 1024 engine units per distance unit: minConstant -5000 and shift -112 give
        // offset 5000 - 114688 = -109688.
        const int32_t offset = -minConstant + shift * (1 << lpr::kDistanceShift);
        fillSecondStage(*model, stats, delta, offset);
        // The Chinese classes are lowered after calibration, and the margin check that follows
        // covers the lowered constants.
        for (int c = 0; c <= kLastChineseClass; ++c)
            model->weights[c][kAxes] -= o.chineseDistanceOffset * (1 << lpr::kDistanceShift);

        result.margins = checkMargins(*model, checked, o.threads);
        log << QStringLiteral("scale %1: minor eigenvalue %2, delta %3; %4")
                   .arg(scale, 0, 'f', 1)
                   .arg(delta0, 0, 'f', 0)
                   .arg(delta, 0, 'f', 0)
                   .arg(result.margins.describe());
        if (!result.margins.ok()) {
            // Every limit scales with the matrix (d1 with its square): shrink to 90 % of
            // the tightest one and try again. With the calibration held, from the unrefined
            // means' limits, so every table but the refined means stays as without them.
            const MarginReport &m = o.holdCalibration ? unrefined.margins : result.margins;
            // The linear limits count as they are and the squared ones through their roots, with
            // 1.0 as the floor. For example maxP 1.25 scales by 0.72; when only a distance bound
            // fails, worst is 1 and the scale shrinks by 0.9.
            const double worst = std::max(
                {m.maxT, m.maxP, m.maxProduct, std::sqrt(m.maxD1), std::sqrt(m.maxTerm), 1.0});
            scale *= 0.9 / worst;
            log << QStringLiteral("  margins violated: trying scale %1").arg(scale, 0, 'f', 1);
            continue;
        }
        result.model = std::move(model);
        result.scale = scale;
        result.delta = delta;
        result.deltaFactor = bestFactor;
        result.offset = offset;
        // The reported accuracy is the one from the delta search, measured before calibration and
        // refinement.
        result.validationAccuracy = bestAccuracy;
        return result;
    }
    // After six refused scales the result has no model but keeps the log, which main prints before
    // refusing.
    log << QStringLiteral("no scale meets the fixed-point margins: refusing to export");
    return result;
}

} // namespace kestrune::train
