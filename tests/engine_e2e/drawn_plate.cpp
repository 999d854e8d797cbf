/*
 * Draws synthetic photos for the end-to-end tests. DrawScene paints a fixed grey gradient with a
 * dark bar and two pale ellipses, the same image for the same size. DrawPlate paints a plate into
 * a given rectangle by scaling a real plate's millimetre layout by the rectangle's pixel width.
 * Each character is turned into a text outline and stretched to fill its cell exactly. The rect
 * helpers give a plate's pixel height from its width using the same millimetre proportions.
 */
#include "tests/engine_e2e/drawn_plate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace kestrune::test {

namespace {

// Dividing a rectangle's pixel width by 440 gives pixels per millimetre for every size below.
constexpr double kPlateWidthMm = 440.0;
constexpr double kOneRowHeightMm = 140.0;
constexpr double kTwoRowHeightMm = 220.0;

// Draws one character filling the cell (stretched to it), as plate characters are.
void DrawCharacter(QPainter &painter, const QString &character, const QRectF &cell,
                   const QColor &colour) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, character);
    // The glyph outline is measured at 100 pixels. Its bounds are empty for a glyph with no
    // outline, and such bounds would divide by zero in the scale below, so nothing is drawn.
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return;
    // A point p maps to cell.topLeft + (p - bounds.topLeft) scaled by cell size over bounds size,
    // so the glyph's box lands exactly on the cell.
    QTransform t;
    t.translate(cell.left(), cell.top());
    t.scale(cell.width() / bounds.width(), cell.height() / bounds.height());
    t.translate(-bounds.left(), -bounds.top());
    painter.fillPath(t.map(path), colour);
}

} // namespace

QRect OneRowPlateRect(int left, int top, int width) {
    // For a 150-pixel width: 150 x 140 / 440 = 47.7, rounded to 48 pixels tall.
    return QRect(left, top, width, qRound(width * kOneRowHeightMm / kPlateWidthMm));
}

QRect TwoRowPlateRect(int left, int top, int width) {
    // For a 180-pixel width: 180 x 220 / 440 = 90 pixels tall.
    return QRect(left, top, width, qRound(width * kTwoRowHeightMm / kPlateWidthMm));
}

QImage DrawScene(int width, int height) {
    QImage photo(width, height, QImage::Format_RGB888);
    QPainter painter(&photo);
    QLinearGradient body(0, 0, 0, height);
    body.setColorAt(0.0, QColor(120, 124, 130));
    body.setColorAt(0.6, QColor(84, 88, 94));
    body.setColorAt(1.0, QColor(48, 50, 54));
    painter.fillRect(photo.rect(), body);
    // Fixed clutter (the same photo every time): a bumper line and some lamps.
    painter.fillRect(QRect(0, height * 3 / 4, width, height / 40 + 1), QColor(30, 30, 32));
    painter.setBrush(QColor(200, 200, 190));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(width / 12, height / 3, width / 8, height / 14 + 1));
    painter.drawEllipse(QRect(width * 19 / 24, height / 3, width / 8, height / 14 + 1));
    return photo;
}

void DrawPlate(QImage *photo, const Plate_Drawing &plate) {
    QPainter painter(photo);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(plate.rect);
    const double mm = r.width() / kPlateWidthMm;
    painter.fillRect(r, plate.background);
    // The frame pen is 3 mm wide but never thinner than one pixel.
    QPen frame(plate.characters, qMax(1.0, 3.0 * mm));
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(5 * mm, 5 * mm, -5 * mm, -5 * mm));

    // toUcs4 yields one code point per character, so character(i) rebuilds a one-character string
    // even for characters outside the basic plane.
    const QList<uint> chars = plate.text.toUcs4();
    auto character = [&](int i) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&chars[i]), 1);
    };
    auto colourOf = [&](int i) {
        // The last character takes its own colour only when lastCharacter was set; an unset QColor
        // is invalid.
        return i == chars.size() - 1 && plate.lastCharacter.isValid() ? plate.lastCharacter
                                                                      : plate.characters;
    };
    if (!plate.twoRow) {
        // 45 mm characters, 12 mm gaps, 34 mm where the dot stands (after the second
        // character, after the first on police plates).
        double x = r.left() + 15.5 * mm;
        for (int i = 0; i < chars.size(); ++i) {
            DrawCharacter(painter, character(i), QRectF(x, r.top() + 25 * mm, 45 * mm, 90 * mm),
                          colourOf(i));
            x += 45 * mm + (i == plate.dotAfter ? 34 * mm : 12 * mm);
        }
        return;
    }
    // Upper row: two 80 x 60 mm characters; lower row: five 65 x 110 mm characters.
    const double upperLeft[2] = {110, 250};
    for (int i = 0; i < 2 && i < chars.size(); ++i) {
        DrawCharacter(painter, character(i),
                      QRectF(r.left() + upperLeft[i] * mm, r.top() + 15 * mm, 80 * mm, 60 * mm),
                      colourOf(i));
    }
    for (int i = 2; i < chars.size(); ++i) {
        DrawCharacter(
            painter, character(i),
            QRectF(r.left() + (27.5 + 80 * (i - 2)) * mm, r.top() + 90 * mm, 65 * mm, 110 * mm),
            colourOf(i));
    }
}

} // namespace kestrune::test
