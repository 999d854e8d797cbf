#pragma once

// Frame accessors on every view, in points. A view's frame may hold fractions (a centred
// 250-point list on a 375-point screen starts at 62.5); the widget itself sits at the
// rounded rectangle, and the exact frame is kept with it.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QWidget;

namespace kestrune {

QRectF frame(const QWidget *view);
void setFrame(QWidget *view, const QRectF &frame);

QSizeF size(const QWidget *view);
void setSize(QWidget *view, const QSizeF &size);
QPointF origin(const QWidget *view);
void setOrigin(QWidget *view, const QPointF &origin);
qreal left(const QWidget *view);
void setLeft(QWidget *view, qreal x);
qreal top(const QWidget *view);
void setTop(QWidget *view, qreal y);
qreal right(const QWidget *view);
void setRight(QWidget *view, qreal right); // moves the view; the size stays
qreal bottom(const QWidget *view);
void setBottom(QWidget *view, qreal bottom); // moves the view; the size stays
qreal width(const QWidget *view);
void setWidth(QWidget *view, qreal width); // then normalised: a negative width moves the origin
qreal height(const QWidget *view);
void setHeight(QWidget *view, qreal height);
qreal centerX(const QWidget *view);
void setCenterX(QWidget *view, qreal x);
qreal centerY(const QWidget *view);
void setCenterY(QWidget *view, qreal y);

// Removes (and destroys) the child views, last first.
void removeAllSubviews(QWidget *view);

} // namespace kestrune
