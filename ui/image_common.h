#pragma once

// Pictures of the application: the drawn assets by the names the screens use, and solid
// colour images used as stretchable backgrounds.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QWidget;

namespace kestrune {

// A picture of the application by name, as the screens write it: "guide_01" (a PNG,
// whichever scale is present), "cheliang.jpg", "pushIcon@2x.jpg". The image carries its
// scale as device pixel ratio, so it draws at its size in points. Null when unknown.
QImage imageNamed(const QString &name);

// The resource path a name resolves to, or an empty text.
QString imageResourcePath(const QString &name);

// A 1x1 image of the colour.
QImage imageWithColor(const QColor &color);

// An image of the rectangle's size (scale 1) in which the rectangle, at its own origin, is
// filled with the colour; what it does not cover stays transparent.
QImage imageWithColor(const QColor &color, const QRectF &frame);

// An image the size of the view, filled with the colour.
QImage imageFromColor(const QWidget *view, const QColor &color);

} // namespace kestrune
