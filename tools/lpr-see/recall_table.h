// The locator's recall on a folder of labelled photos: for each labelled plate, whether a
// candidate covers it (intersection over union at least 0.5), and where it ranks.
#pragma once

#include <QRect>
#include <QString>
#include <QTextStream>
#include <vector>

#include "tests/support/engine_probe/driver_capture.h"
#include "tools/plate-labels/plate_labels.h"

namespace kestrune::see {

using labels::IntersectionOverUnion;
using labels::Labelled_Plate;
using labels::ReadLabels;

struct Plate_Match {
    bool found = false;
    double iou = 0.0; // of the match, or the best overlap of any candidate
    int scale = 0;
    int pass = 0;
    int rank = 0; // 1-based within its pass
    int colourClass = 0;
};

// The best-ranked candidate (higher overlap on equal ranks) with IoU >= 0.5.
Plate_Match MatchPlate(const QRect &box, const std::vector<lpr::probe::Size_Capture> &capture);

// Runs the front end on every labelled photo of folder, prints one row per plate and a
// summary to out, and, when pictureFolder is not empty, writes each photo's candidates
// with its labelled boxes there. Returns the number of plates found.
int PrintRecallTable(const QString &folder, QTextStream &out,
                     const QString &pictureFolder = QString());

} // namespace kestrune::see
