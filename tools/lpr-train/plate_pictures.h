#pragma once

#include "tools/lpr-train/real_data.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <random>
#include <vector>

namespace kestrune::train {

// A labelled plate in a picture: a plate crop (the whole picture is the plate) or the
// region of a street photo around a labelled plate box.
struct PlatePicture {
    Origin origin = Origin::LprnetCropCut;
    QString key; // data-relative path of the picture, the hold-out group
    Split split = Split::Train;
    std::vector<int> classes; // the plate's characters
    QImage image;             // R,G,B, the plate with the room around it that the photo has
    QRectF plate;             // the plate's box in image
};

// The labelled plate crops of plates/ and the plates of the labelled street photos of
// scenes/ccpd (the other photo folders are left to lpr-eval). Plates whose text holds a
// character outside the classes, or is not one row of seven characters, are left out;
// heldOutOnly loads only the held-out part.
std::vector<PlatePicture> loadPlatePictures(const QString &dataDir, bool heldOutOnly);

// The plate as the locator would hand it to candidate recognition: without rng, the plate
// with a small margin at its own size; with rng, varied as street photos vary (plate width
// 70 to 230 pixels, so characters about 10 to 30 pixels high; rough margins, a few degrees
// of rotation, slant and perspective squeeze, uneven light, dirt, blur, noise and JPEG
// artefacts). placement, when given, receives the map from picture to candidate pixels.
QImage plateCandidate(const PlatePicture &picture, std::mt19937 *rng,
                      QTransform *placement = nullptr);

} // namespace kestrune::train
