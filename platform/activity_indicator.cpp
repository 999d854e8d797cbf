/*
 * Paints a timer-driven spinner and a fraction-based progress bar. Both let mouse events pass
 * through to the widgets below.
 */
#include "platform/activity_indicator.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace kestrune {

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_color = style == Style::Gray ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white);
    // WhiteLarge is 37 px square and the other styles 20 px; the spinner stays hidden until
    // startAnimating.
    resize(style == Style::WhiteLarge ? QSize(37, 37) : QSize(20, 20));
    m_timer = new QTimer(this);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve 80 ms steps make one full turn in 960 ms.
        m_step = (m_step + 1) % 12;
        update();
    });
    hide();
}

void ActivityIndicatorView::startAnimating() {
    m_timer->start();
    show();
}

void ActivityIndicatorView::stopAnimating() {
    m_timer->stop();
    if (m_hidesWhenStopped)
        hide();
}

bool ActivityIndicatorView::isAnimating() const {
    return m_timer->isActive();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    // Turning hiding off shows the spinner at once, even while it is stopped.
    if (!hides)
        show();
}

void ActivityIndicatorView::setColor(const QColor &color) {
    m_color = color;
    update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        // Alpha runs from 0.15 to 1 by each spoke's distance behind m_step. With m_step 3, spoke 3
        // is faintest and spoke 2 is fully opaque, so the bright spoke moves clockwise from the
        // top.
        c.setAlphaF(float(0.15 + 0.85 * (((i - m_step + 12) % 12) / 11.0)));
        // The pen width is a tenth of the side but at least 1.5: 2 px for a 20 px spinner and 3.7
        // px for a 37 px one.
        p.setPen(QPen(c, std::max<qreal>(1.5, side / 10), Qt::SolidLine, Qt::RoundCap));
        const qreal angle = i * M_PI / 6;
        p.drawLine(QPointF(std::sin(angle) * inner, -std::cos(angle) * inner),
                   QPointF(std::sin(angle) * (outer - 1), -std::cos(angle) * (outer - 1)));
    }
}

ProgressView::ProgressView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressView::setProgress(float fraction) {
    m_progress = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    update();
}

void ProgressView::setProgressTintColor(const QColor &color) {
    m_tint = color;
    update();
}

void ProgressView::setTrackTintColor(const QColor &color) {
    m_track = color;
    update();
}

void ProgressView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), m_track);
    // The clamped fraction scales the width: at 0.25 on a 200 px bar, the tint covers 50 px, and a
    // value of 1.4 was already stored as 1.
    p.fillRect(QRectF(0, 0, width() * m_progress, height()), m_tint);
}

} // namespace kestrune
