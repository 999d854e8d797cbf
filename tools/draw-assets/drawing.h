#pragma once

// Small drawing vocabulary shared by the pictures: theme colours, gradients, rounded shapes
// and centred text.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "platform/theme.h"

namespace kestrune::draw {

inline QColor deepBlue() {
    return QColor(0x10, 0x6e, 0xc8);
}
inline QColor ink() {
    return QColor(0x33, 0x3d, 0x4a);
}

// A transparent (or opaque when a fill is given) canvas ready for antialiased painting.
QImage canvas(int width, int height, const QColor &fill = Qt::transparent);

// A top-to-bottom gradient over the rectangle.
void verticalGradient(QPainter &p, const QRectF &rect, const QColor &top, const QColor &bottom);

// Soft translucent circles that give flat backgrounds some depth.
void bokeh(QPainter &p, const QRectF &rect, int seed, int count, qreal maxRadius);

QFont font(qreal pixelSize, int weight = QFont::Normal);
void centredText(QPainter &p, const QRectF &rect, const QString &text, const QFont &font,
                 const QColor &color);

// Icons drawn in a square box, stroked in one colour.
void iconCamera(QPainter &p, const QRectF &box, const QColor &color);
void iconCar(QPainter &p, const QRectF &box, const QColor &color, const QColor &window);
void iconPin(QPainter &p, const QRectF &box, const QColor &color);
void iconUpload(QPainter &p, const QRectF &box, const QColor &color);
void iconList(QPainter &p, const QRectF &box, const QColor &color);
void iconBubble(QPainter &p, const QRectF &box, const QColor &color);
void iconPerson(QPainter &p, const QRectF &box, const QColor &color);
void iconShield(QPainter &p, const QRectF &box, const QColor &color, const QColor &inner);
void iconBell(QPainter &p, const QRectF &box, const QColor &color);
void iconCheck(QPainter &p, const QRectF &box, const QColor &color, qreal width);

} // namespace kestrune::draw
