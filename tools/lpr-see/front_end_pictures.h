// Pictures of what the engine's front end saw: the grey image, the bright and dark edge
// images, the components and the candidates over the photo.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

#include "tests/support/engine_probe/driver_capture.h"

namespace kestrune::see {

// The name of a plate colour class.
QString ColourClassName(int colourClass);

// A candidate's rectangle in photo pixels.
QRect CandidateRect(const lpr::Plate_Area &candidate, int scale);

// The photo with every candidate of every size and pass: rectangle, rank, score and
// colour class. Extra boxes (labelled plates, say) are drawn in their own colour.
QImage DrawCandidates(const QImage &photo, const std::vector<lpr::probe::Size_Capture> &capture,
                      const std::vector<QRect> &extraBoxes = {},
                      const QColor &extraColour = QColor(0, 230, 0));

// Writes <stem>_grey_<n>.png, <stem>_bright_<n>.png, <stem>_dark_<n>.png and
// <stem>_components_<n>.png for each size searched (n = 1 full size, 2 half size) and
// <stem>_candidates.png into folder. Returns the files written.
QStringList WriteFrontEndPictures(const QImage &photo,
                                  const std::vector<lpr::probe::Size_Capture> &capture,
                                  const QString &folder, const QString &stem);

} // namespace kestrune::see
