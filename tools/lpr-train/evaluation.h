#pragma once

#include "tools/lpr-train/training_set.h"

#include "engine/char_model.h"

#include <QString>
#include <map>

namespace kestrune::train {

// What the shipped model must keep: accuracies measured on the held-out set at export.
struct AccuracyFigures {
    double realLettersDigits = 0; // held-out real letters and digits, read as on a plate
    double realProvinces = 0;     // held-out real provinces, read with any class allowed
    double renderedMarks = 0;     // held-out renderings of 港 学 警 消 边 通 森 金 电 挂
    double renderedMilitary = 0;  // held-out renderings of the military region characters
    // The same renderings read with only the military classes allowed: the nearest-mean
    // stage counts military distances 8 times, so among all classes they are never read,
    // and this is the figure that shows whether the model still tells them apart.
    double renderedMilitaryAmongThemselves = 0;
    double rightAboveThreshold = 0;
    double wrongBelowThreshold = 0;
    int64_t minDistance = 0;
};

struct Evaluation {
    AccuracyFigures figures;
    QString report; // Markdown tables: per type, per source, confusions, confidences
};

// Reads every held-out item with the engine's classifier and the given model.
Evaluation evaluateModel(const lpr::Char_Model &model, const TrainingSet &set, int threads);

// Plates whose unvaried reading disagrees with their label in at least `positions` of
// the seven places: the label belongs to another picture (or the cut missed the
// characters), so the plate teaches and measures nothing. Returns plate indices.
std::vector<int> findMislabelledPlates(const lpr::Char_Model &model, const TrainingSet &set,
                                       int positions, int threads);

// Plates of which an unvaried engine reading of the plate's picture agrees with the label
// in all but fewer than `positions` of the places it read: the label does belong to the
// picture (where the plate's geometric cut disagrees, the geometric fit missed the
// characters). Returns plate indices.
std::vector<int> findPlatesReadByEngineCut(const lpr::Char_Model &model, const TrainingSet &set,
                                           int positions, int threads);

// Training and tuning readings of plate pictures whose characters disagree with their
// label in at least `positions` places: the engine's cut put the boxes elsewhere than the
// label's characters (a merged or split character shifts every label after it). Returns
// reading numbers.
std::vector<int> findMiscutReadings(const lpr::Char_Model &model, const TrainingSet &set,
                                    int positions, int threads);

// Key = value lines, as the regression test reads them back.
QString figuresToText(const AccuracyFigures &figures);
bool figuresFromText(const QString &text, AccuracyFigures &figures);

} // namespace kestrune::train
