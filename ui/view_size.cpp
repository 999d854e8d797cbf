/*
 * Keeps each view's exact fractional frame in a widget property, while the widget itself sits at
 * that frame's edges rounded to pixels. frame() returns the kept rectangle only while it still
 * rounds to the current geometry, and otherwise falls back to the geometry. Every setter reads the
 * current frame, changes one part and writes back through setFrame, so edge and centre setters
 * keep the fractions.
 */
#include "ui/view_size.h"

#include <QVariant>
#include <QWidget>

#include <cmath>

namespace kestrune {

namespace {

const char kFrameProperty[] = "kestrune_frame";

// Rounds each edge, not origin and size, so views sharing an edge meet on the same pixel: 62.5 to
// 312.5 becomes 63 to 313, width 250. A reversed rectangle gets zero extent.
QRect pixelRect(const QRectF &r) {
    const int x0 = int(std::lround(r.left()));
    const int y0 = int(std::lround(r.top()));
    const int x1 = int(std::lround(r.right()));
    const int y1 = int(std::lround(r.bottom()));
    return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

} // namespace

QRectF frame(const QWidget *view) {
    const QVariant kept = view->property(kFrameProperty);
    // The property is invalid until setFrame has run on this view.
    if (kept.isValid()) {
        const QRectF r = kept.toRectF();
        // Someone moved the widget by its integer geometry since: that wins.
        if (pixelRect(r) == view->geometry())
            return r;
    }
    return QRectF(view->geometry());
}

void setFrame(QWidget *view, const QRectF &frame) {
    view->setProperty(kFrameProperty, frame);
    view->setGeometry(pixelRect(frame));
}

QSizeF size(const QWidget *view) {
    return frame(view).size();
}
void setSize(QWidget *view, const QSizeF &size) {
    setFrame(view, QRectF(origin(view), size));
}
QPointF origin(const QWidget *view) {
    return frame(view).topLeft();
}
void setOrigin(QWidget *view, const QPointF &origin) {
    setFrame(view, QRectF(origin, size(view)));
}
qreal left(const QWidget *view) {
    return frame(view).x();
}
void setLeft(QWidget *view, qreal x) {
    setOrigin(view, QPointF(x, top(view)));
}
qreal top(const QWidget *view) {
    return frame(view).y();
}
void setTop(QWidget *view, qreal y) {
    setOrigin(view, QPointF(left(view), y));
}
qreal right(const QWidget *view) {
    return frame(view).x() + frame(view).width();
}
void setRight(QWidget *view, qreal r) {
    setLeft(view, r - width(view));
}
qreal bottom(const QWidget *view) {
    return frame(view).y() + frame(view).height();
}
void setBottom(QWidget *view, qreal b) {
    setTop(view, b - height(view));
}
qreal width(const QWidget *view) {
    return frame(view).width();
}
void setWidth(QWidget *view, qreal w) {
    const QRectF f = frame(view);
    // A negative width flips the frame: x 5 with width -10 becomes x -5 with width 10.
    setFrame(view, QRectF(f.x(), f.y(), w, f.height()).normalized());
}
qreal height(const QWidget *view) {
    return frame(view).height();
}
void setHeight(QWidget *view, qreal h) {
    const QRectF f = frame(view);
    setFrame(view, QRectF(f.x(), f.y(), f.width(), h).normalized());
}
qreal centerX(const QWidget *view) {
    return frame(view).center().x();
}
void setCenterX(QWidget *view, qreal x) {
    // With width 250, centre 187.5 gives left 62.5.
    setLeft(view, x - width(view) / 2);
}
qreal centerY(const QWidget *view) {
    return frame(view).center().y();
}
void setCenterY(QWidget *view, qreal y) {
    setTop(view, y - height(view) / 2);
}

void removeAllSubviews(QWidget *view) {
    // Deleting a child takes it out of the parent's children, so the list is fetched again each
    // pass until none remain.
    for (;;) {
        const QList<QWidget *> children =
            view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (children.isEmpty())
            return;
        delete children.last();
    }
}

} // namespace kestrune
