#pragma once

#include "tools/lpr-train/engine_features.h"
#include "tools/lpr-train/glyph_renderer.h"
#include "tools/lpr-train/real_data.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kestrune::train {

// One character as the classifier sees it.
struct CharItem {
    int classIndex = -1;
    Origin origin = Origin::BinaryCrop;
    Split split = Split::Train;
    int position = -1; // place on its plate, -1 for a single crop
    int plate = -1;    // index into TrainingSet::plateKeys, -1 for a single crop
    int reading = -1;  // one engine reading of a plate picture, -1 for other sources
    bool augmented = false;
    FeatureVector features{};
};

struct TrainingSetOptions {
    QString dataDir;
    uint32_t seed = 20261214;
    int threads = 8;
    int realVariants = 3;  // augmented copies of each training crop
    int plateVariants = 4; // jittered copies of each training plate
    // Largest shift of a jittered plate's first and last box, in box widths (the first
    // box moves from -0.6 to 1.4 times this, the last from -1 to 1 times).
    float firstBoxShift = 0.5f;
    float lastBoxShift = 0.5f;
    // Varied candidates of each training plate picture: the engine's cuts of street-like
    // plates (16 rather than 8 left fewer false plates on the photos with three seeds).
    int pictureVariants = 16;
    int renderedRare = 500; // rendered pictures of a class with no real data
    int renderedProvince = 60;
    int renderedLatin = 150;
    int renderedHeldOut = 30; // rendered pictures per class kept for evaluation
    // Plates drawn from the plate font (each varied as street photos vary and cut by the
    // engine), for training and kept for evaluation; a letter or digit of a drawn plate is
    // taught with this probability, so that the drawn plates add provinces and marks
    // without crowding out the real letters and digits.
    int fontPlates = 6000;
    int fontPlatesHeldOut = 600;
    float fontLatinShare = 0.15f;
    // Plates (data-relative paths) left out entirely, and entries made by
    // geometricCutOnlyEntry: plates whose geometric cut alone is left out.
    QStringList excludedPlates;
};

struct TrainingSet {
    std::vector<CharItem> items;
    int platesFitted = 0;
    int platesRefused = 0;
    int pictureReadings = 0; // engine readings of plate pictures that fit the labelled count
    int pictureCandidates = 0;
    QString fontProblem; // why no plates were drawn from the plate font, empty when they were
    std::vector<QString> plateKeys;
    QStringList chineseFaces;
    QStringList latinFaces;
};

// Loads the shared data, renders the fonts, varies the pictures and computes every
// character's features through the engine; the same options give the same set.
TrainingSet buildTrainingSet(const TrainingSetOptions &options);

// The held-out part only (real characters without variation and the rendered held-out
// pictures), as the model regression check reads it.
TrainingSet buildHeldOutSet(const TrainingSetOptions &options);

// The entry of excludedPlates that leaves out only a plate's geometric cut.
QString geometricCutOnlyEntry(const QString &plateKey);

// Plate keys, one a line (the trainer's list of plates whose labels are wrong).
QStringList readExcludedPlates(const QString &path);

} // namespace kestrune::train
