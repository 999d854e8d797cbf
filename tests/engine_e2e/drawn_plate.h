// Street-like photos with licence plates drawn in them at known places, for the tests of
// the whole recognise call.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace kestrune::test {

struct Plate_Drawing {
    QString text;                    // the plate's characters, without the separator dot
    QColor background;               // plate colour
    QColor characters;               // character colour
    QColor lastCharacter = QColor(); // colour of the last character when it differs (警)
    bool twoRow = false;
    QRect rect;       // where the plate lies in the photo (its width sets the scale)
    int dotAfter = 1; // one-row plates: the character the separator dot follows (police: 0)
};

// A photo of the given size: a car-body grey with soft shading and some clutter.
QImage DrawScene(int width, int height);

// Draws the plate into the photo: a one-row plate of 440 x 140 mm (seven 45 x 90 mm
// characters) or a two-row plate of 440 x 220 mm (two characters above, five below),
// with a thin frame in the character colour.
void DrawPlate(QImage *photo, const Plate_Drawing &plate);

// A one-row plate of the given width at (left, top), its height from the plate's
// proportions.
QRect OneRowPlateRect(int left, int top, int width);
QRect TwoRowPlateRect(int left, int top, int width);

} // namespace kestrune::test
