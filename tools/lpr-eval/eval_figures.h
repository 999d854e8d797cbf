// The figures of the engine on a folder of labelled photos: how often the first plate is
// right, how many labelled plates are read and located, character accuracy, false plates
// and the time of the recognise call.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "tools/lpr-read/plate_reading.h"
#include "tools/plate-labels/plate_labels.h"

namespace kestrune::eval {

struct Eval_Figures {
    int photos = 0;
    int unreadPhotos = 0; // not decoded or refused
    int labelledPlates = 0;
    int firstPlateRight = 0;   // photos whose first reported plate is one of their labels
    int platesReadExactly = 0; // labelled plates whose text any result gives exactly
    int platesWithBox = 0;     // labelled plates that have a box
    int platesLocated = 0;     // a result overlaps the box with IoU >= 0.5
    int64_t locatedChars = 0;  // characters of located plates
    int64_t locatedCharsRight = 0;
    int falsePlates = 0; // results that match no labelled plate
    std::vector<double> ms;
};

// Edit distance between two plate texts, in characters.
int EditDistance(const QString &a, const QString &b);

// Adds one photo's reading against the labels of that photo.
void AddReading(const read::Photo_Reading &reading,
                const std::vector<const labels::Labelled_Plate *> &photoLabels,
                Eval_Figures *figures);

// Value at fraction q (0..1) of the sorted values, nearest rank; 0 for none.
double Percentile(std::vector<double> values, double q);

// The square a phone user crops a photo to around its first plate, as the application's
// picker hands it over: as wide as the photo's shorter side, centred on the plate's box
// (on the photo's centre when there is no box), kept inside the photo.
QRect PhoneCropSquare(const QSize &photo, const QRect &plateBox);

// Side of the picture the picker hands over for a square of this side: squares wider
// than the phone's 750 pixels are scaled down to it, smaller ones stay as they are.
constexpr int kPhonePictureSide = 750;
int PhonePictureSide(int squareSide);

// A label's box in the handed-over picture: moved into the square and scaled with it.
QRect BoxInPhonePicture(const QRect &box, const QRect &square, int pictureSide);

// The printed figures, one "name: value" line each.
QString FiguresText(const Eval_Figures &figures, int64_t peakResidentKilobytes);

} // namespace kestrune::eval
