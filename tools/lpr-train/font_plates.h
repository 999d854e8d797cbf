#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <random>
#include <vector>

namespace kestrune::train {

// A plate drawn from the plate font's own glyphs on an empty board, laid out as the
// national standard lays plates out.
struct FontPlate {
    std::vector<int> classes;  // the plate's characters in reading order
    QImage image;              // R,G,B: the whole board
    std::vector<QRectF> cells; // each character's cell in image, in the order of classes
    bool twoRow = false;       // two rows of characters (read with the two-row layouts)
};

// The glyphs of plate-font/glyphs and the boards of plate-font/boards: one-row plates
// (440 x 140 mm, 45 x 90 mm cells, 12 mm gaps, the separator after the second character)
// on blue, yellow, white and black boards, two-row plates (440 x 220 mm: two 80 x 60 mm
// characters over five 65 x 110 mm ones) on yellow and white boards and green plates
// (480 x 140 mm, eight 43 x 90 mm characters) on the green boards. Provinces are drawn
// evenly; 学 警 港 挂 stand last on the plates that carry them.
class PlateFont {
public:
    explicit PlateFont(const QString &dataDir);

    // False when the folder lacks a board or a glyph the plates need.
    bool ok() const { return m_ok; }
    QString problem() const { return m_problem; }

    // A random plate: kind, characters and board all from rng.
    FontPlate draw(std::mt19937 &rng) const;

private:
    enum Series { OneRow, TwoRowUpper, TwoRowLower, Green, SeriesCount };
    const QImage *glyph(Series series, int classIndex) const;

    // Grayscale8, 255 where the strokes are; per class, null where the font has none.
    std::vector<QImage> m_glyphs[SeriesCount];
    std::vector<QImage> m_boards; // in the order of the board table
    bool m_ok = false;
    QString m_problem;
};

} // namespace kestrune::train
