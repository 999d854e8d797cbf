#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace kestrune {

// Where the home grid puts its parts on a screen W points wide (exact, before rounding to
// widget geometry).
struct HomeGridLayout {
    QRectF banner;
    QList<QRectF> rowButtons; // four
    QList<QRectF> tiles;      // four, two per grid row
    QList<QRectF> tileLabels;
    QSizeF contentSize;
    double rowFontSize = 14;
};

HomeGridLayout homeGridLayout(double screenWidth);

} // namespace kestrune
