/*
 * Draws one image inside its bounds, placed by content mode, over an optional background. It can
 * clip to the bounds or to a rounded shape and draw an optional border. The view ignores the mouse
 * until interaction is enabled; it then emits tapped when a left press is released inside it.
 */
#include "platform/image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrune {

ImageView::ImageView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::ImageView(const QImage &image, QWidget *parent) : ImageView(parent) {
    setImage(image);
}

void ImageView::setImage(const QImage &image) {
    m_image = image;
    update();
}

void ImageView::setContentMode(ContentMode mode) {
    m_mode = mode;
    update();
}

void ImageView::setClipsToBounds(bool clips) {
    m_clips = clips;
    update();
}

void ImageView::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void ImageView::setBorder(qreal width, const QColor &color) {
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void ImageView::setBackgroundColor(const QColor &color) {
    m_background = color;
    update();
}

void ImageView::setUserInteractionEnabled(bool enabled) {
    m_interactive = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

// Center keeps the image's natural point size. The aspect modes scale it and centre the result, so
// a 200x100 image filling 95x95 draws 190x95 starting at x = -47.5.
QRectF ImageView::imageRect() const {
    const QSizeF bounds = size();
    if (m_image.isNull())
        return QRectF();
    const QSizeF natural = m_image.deviceIndependentSize();
    QSizeF drawn = natural;
    switch (m_mode) {
    case ContentMode::ScaleToFill:
        return QRectF(QPointF(0, 0), bounds);
    case ContentMode::ScaleAspectFit:
        drawn = natural.scaled(bounds, Qt::KeepAspectRatio);
        break;
    case ContentMode::ScaleAspectFill:
        drawn = natural.scaled(bounds, Qt::KeepAspectRatioByExpanding);
        break;
    case ContentMode::Center:
        break;
    }
    return QRectF((bounds.width() - drawn.width()) / 2, (bounds.height() - drawn.height()) / 2,
                  drawn.width(), drawn.height());
}

void ImageView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_radius, m_radius);
    if (m_radius > 0 && m_clips)
        p.setClipPath(shape);
    else if (m_clips)
        p.setClipRect(bounds);
    if (m_background.alpha() > 0)
        p.fillPath(shape, m_background);
    if (!m_image.isNull())
        p.drawImage(imageRect(), m_image);
    // Clipping is turned off so the border is not cut by the rounded clip. The stroke is inset by
    // half its width, so it lies wholly inside the bounds, and the corner radius shrinks by the
    // same amount.
    if (m_borderWidth > 0) {
        p.setClipping(false);
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        const qreal inset = m_borderWidth / 2;
        p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset),
                          std::max<qreal>(0, m_radius - inset),
                          std::max<qreal>(0, m_radius - inset));
    }
}

void ImageView::mousePressEvent(QMouseEvent *event) {
    // A press that is not taken is left unaccepted, so it passes on to the parent widget.
    m_pressed = m_interactive && event->button() == Qt::LeftButton;
    event->setAccepted(m_pressed);
}

void ImageView::mouseReleaseEvent(QMouseEvent *event) {
    // Dragging off the view before release cancels the tap.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap)
        emit tapped();
}

} // namespace kestrune
