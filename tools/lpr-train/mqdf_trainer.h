#pragma once

#include "tools/lpr-train/mean_refinement.h"
#include "tools/lpr-train/training_set.h"

#include "engine/char_model.h"

#include <QStringList>
#include <memory>

namespace kestrune::train {

struct TrainerOptions {
    uint32_t seed = 20261214;
    int pcaSamplesPerClass = 600;
    double shrinkSamples = 40;  // a class's own covariance counts n / (n + this)
    double targetDelta = 4.0e6; // pooled minor eigenvalue in projection units
    std::vector<double> deltaFactors = {0.6, 0.8, 1.0, 1.3, 1.7};
    int threads = 8;
    uint32_t revision = 4;
    // Distance taken off every Chinese class after the calibration. A province is read
    // among 31 alike classes from the plate's most distorted box, so its best and second
    // distances lie closer than a letter's, and a right province below confidence 45 (川
    // below 70) gives way to the preferred province. Lowering the Chinese distances raises
    // the provinces' confidence but also draws a letter or digit read with any class
    // allowed (the last character of a two-row plate) towards the Chinese classes. The
    // tuning characters hardly show the street photos' low province confidence, so the
    // value was chosen on the 223 scenes/ccpd photos the trainer learns from (first plate
    // right with one model at 40, 80 and 100: 169, 169, 172; 120 leaves a distance at 0).
    int32_t chineseDistanceOffset = 100;
    MeanRefinementOptions meanRefinement; // off: the means are the class averages
    // The calibration shift is chosen with the unrefined means (the refinement moves
    // only the means, so the constants stay as without it).
    bool holdCalibration = false;
    // The calibration shift is the largest that keeps this share of the right tuning reads
    // at or above confidence 56. A fixed share of right reads is measured on thousands of
    // characters, so the shift comes out alike from seed to seed; the best sum of that
    // share and the share of wrong reads below 56 (0 here) rests on the few dozen wrong
    // ones, and moved from 122 to 228 between seeds.
    double calibrationTarget = 0.93;
};

// Largest intermediate values of the fixed-point classifier over a set of features, as
// fractions of what 32 bits hold: every one must stay below 1.
struct MarginReport {
    double maxT = 0;       // |t| of the nearest-mean stage over 46,340 (t squared in 32 bits)
    double maxD1 = 0;      // d1 (military d1 times 8) over 2^31
    double maxP = 0;       // |p| of the axis projections over 46,340
    double maxProduct = 0; // |difference times axis| over 2^31
    double maxTerm = 0;    // |(p * p >> 12) * weight| over 2^31
    int64_t minDistance = INT64_MAX; // smallest second-stage distance, must be above 0
    int64_t maxDistance = 0;
    bool ok() const;
    QString describe() const;
};

struct TrainedModel {
    std::unique_ptr<lpr::Char_Model> model;
    double scale = 0; // component matrix = scale x unit eigenvectors
    double delta = 0; // minor eigenvalue used by the weights
    double deltaFactor = 1;
    double validationAccuracy = 0;
    int32_t offset = 0; // constant added to every class term (confidence calibration)
    MarginReport margins;
    QStringList log;
};

// Best and second distances of one right read: its confidence comes from their ratio.
struct DistancePair {
    int32_t best;
    int32_t second;
};

// How far above the lowest shift the calibration looks, in distance units.
constexpr int kCalibrationShiftRange = 4000;

// The largest shift in lowest .. lowest + kCalibrationShiftRange at which at least `share`
// of the reads keep confidence 56 or more with the shift added to both distances (a larger
// shift lowers every confidence); lowest when there are no reads or none reaches the share
// there.
int largestShiftKeepingShare(const std::vector<DistancePair> &reads, int lowest, double share);

// Trains on the training split, tunes on the validation split and checks the margins on
// every item; returns a null model when the margins cannot be met.
TrainedModel trainModel(const TrainingSet &set, const TrainerOptions &options);

// The classes an item is read with on a plate: its position's type, or for a single
// crop '*' for a Chinese character and '&' for a letter or digit.
char naturalPositionType(const CharItem &item);

// The second-stage distances the margin check computes, the way the engine's classifier
// does, for one feature vector read with classes first..last: the classes nearest by the
// first stage, each with its distance, in first-stage order. Adds what it sees to report.
std::vector<std::pair<int, int64_t>> marginDistances(const lpr::Char_Model &model,
                                                     const FeatureVector &features, int first,
                                                     int last, MarginReport &report);

// Fixed-point margins of a model over the given items (each with every position type
// that allows its class).
MarginReport checkMargins(const lpr::Char_Model &model, const std::vector<const CharItem *> &items,
                          int threads);

} // namespace kestrune::train
