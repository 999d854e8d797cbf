/*
 * Implements a scroll view that moves one child content widget to minus the current offset, driven
 * by mouse drags, wheel events and animations. Every move goes through applyOffset, which relays
 * out the content and emits didScroll only when the offset changes; each call in this file clamps
 * the offset first. A press records its start, and a move past the threshold becomes a drag or a
 * side swipe handed to the side-swipe calls. A release then reports a tap, ends the swipe, or
 * turns the measured speed into a page snap or a glide. At most one animation is held in
 * m_animation, and stopAnimation ends it before a new movement starts.
 */
#include "platform/scroll_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace kestrune {

namespace {

constexpr qreal kDragThreshold = 8;   // points a touch travels before it is a drag
constexpr qreal kFlickVelocity = 250; // points per second that count as a flick
constexpr qreal kGlideSeconds = 0.45; // how far a flick carries, in seconds of its speed
constexpr int kPageSnapMs = 260;
constexpr quint64 kRestMs = 120;  // a finger resting this long before lifting leaves no speed
constexpr qreal kWheelStep = 0.5; // points per eighth of a degree

} // namespace

ScrollView::ScrollView(QWidget *parent) : QWidget(parent) {
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    // Until a content size is set, the content just fills the view.
    m_content->setGeometry(rect());
}

ScrollView::~ScrollView() {
    // Cuts the animation's handlers off before the view is destroyed.
    stopAnimation();
}

void ScrollView::setContentSize(const QSizeF &size) {
    m_contentSize = size;
    layoutContent();
    applyOffset(clamped(m_offset));
}

QPointF ScrollView::maximumContentOffset() const {
    // Content 1000×400 in a 300×500 view gives (700, 0); smaller content never gives a negative
    // maximum.
    return QPointF(std::max<qreal>(0, m_contentSize.width() - width()),
                   std::max<qreal>(0, m_contentSize.height() - height()));
}

QPointF ScrollView::clamped(const QPointF &offset) const {
    const QPointF max = maximumContentOffset();
    // std::clamp needs a low bound no greater than the high one, which the non-negative maximum
    // guarantees.
    return QPointF(std::clamp<qreal>(offset.x(), 0, max.x()),
                   std::clamp<qreal>(offset.y(), 0, max.y()));
}

bool ScrollView::canScrollX() const {
    return maximumContentOffset().x() > 0;
}
bool ScrollView::canScrollY() const {
    return maximumContentOffset().y() > 0;
}

int ScrollView::currentPage() const {
    // Offset x 450 with width 300 gives 1.5, which lround turns into page 2.
    return width() > 0 ? int(std::lround(m_offset.x() / width())) : 0;
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated) {
    stopAnimation();
    const QPointF target = clamped(offset);
    // When the target equals the current offset there is nothing to animate, so it is just
    // applied.
    if (animated && target != m_offset)
        animateTo(target, kPageSnapMs, false);
    else
        applyOffset(target);
}

void ScrollView::layoutContent() {
    // The content is at least the view's size so it always covers it; ceil avoids a fractional
    // shortfall.
    const int w = std::max(width(), int(std::ceil(m_contentSize.width())));
    const int h = std::max(height(), int(std::ceil(m_contentSize.height())));
    m_content->setGeometry(int(std::lround(-m_offset.x())), int(std::lround(-m_offset.y())), w, h);
}

void ScrollView::applyOffset(const QPointF &offset) {
    // An unchanged offset still relays out, because setContentSize and resizeEvent call this after
    // sizes change.
    if (offset == m_offset) {
        layoutContent();
        return;
    }
    m_offset = offset;
    layoutContent();
    offsetChanged();
    emit didScroll(m_offset);
}

void ScrollView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutContent();
    applyOffset(clamped(m_offset));
}

void ScrollView::stopAnimation() {
    if (m_animation) {
        // Disconnecting first stops a stopped animation from moving the view any further.
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
    }
    m_animation = nullptr;
    // A glide cut short still reports didEndDecelerating, so each deceleration start has an end.
    if (m_decelerating) {
        m_decelerating = false;
        emit didEndDecelerating();
    }
}

void ScrollView::animateTo(const QPointF &target, int durationMs, bool deceleration) {
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_offset);
    animation->setEndValue(target);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyOffset(clamped(value.toPointF())); });
    // The exact end value is applied, and m_animation is cleared before the signals so their
    // handlers may start a new animation.
    connect(animation, &QVariantAnimation::finished, this, [this, animation, deceleration] {
        applyOffset(clamped(animation->endValue().toPointF()));
        m_animation = nullptr;
        animation->deleteLater();
        if (deceleration) {
            m_decelerating = false;
            emit didEndDecelerating();
        } else {
            emit didEndScrollingAnimation();
        }
    });
    m_animation = animation;
    // The flag lets stopAnimation tell a glide from a plain animation.
    m_decelerating = deceleration;
    animation->start();
}

void ScrollView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A touch stops a glide where it is.
    stopAnimation();
    m_pressed = true;
    m_dragging = false;
    m_sideSwipe = false;
    // Global positions are used because moving the content under the finger would distort local
    // ones.
    m_pressGlobal = event->globalPosition();
    m_lastGlobal = m_pressGlobal;
    m_pressOffset = m_offset;
    m_velocity = QPointF();
    m_lastMoveTime = event->timestamp();
    // Content coordinates: the point in the view plus the offset.
    touchBegan(event->position() + m_offset);
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    const QPointF global = event->globalPosition();
    const QPointF delta = global - m_pressGlobal;
    if (!m_dragging && !m_sideSwipe) {
        // A move of (5, 6) is 7.8 points, still under 8, so the press may yet be a tap.
        if (std::hypot(delta.x(), delta.y()) < kDragThreshold)
            return;
        const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
        // A sideways move on a view that cannot scroll sideways is offered as a side swipe first;
        // when neither a swipe nor a drag starts, the same test runs again on the next move.
        if (sideways && !canScrollX() &&
            beginSideSwipe(mapFromGlobal(m_pressGlobal) + m_pressOffset)) {
            m_sideSwipe = true;
        } else if (m_scrollEnabled && (canScrollX() || canScrollY())) {
            m_dragging = true;
            emit willBeginDragging();
        } else {
            return;
        }
    }
    if (m_sideSwipe) {
        sideSwipeMoved(delta.x());
    } else {
        // The target is the offset at the press minus the finger's travel; an axis that cannot
        // scroll keeps its value.
        const QPointF target(canScrollX() ? m_pressOffset.x() - delta.x() : m_offset.x(),
                             canScrollY() ? m_pressOffset.y() - delta.y() : m_offset.y());
        applyOffset(clamped(target));
    }
    // The speed is measured on the events' own times (when the finger was there), not on
    // when they are handled, so a busy event loop never turns a slow drag into a flick.
    const quint64 time = event->timestamp();
    // Two events with the same time are skipped, so there is never a division by zero.
    if (time > m_lastMoveTime) {
        // 20 points in 40 ms is 500 points per second; with 100 before, the new speed is 0.3·100 +
        // 0.7·500 = 380.
        const QPointF step = (global - m_lastGlobal) * (1000.0 / qreal(time - m_lastMoveTime));
        m_velocity = m_velocity * 0.3 + step * 0.7; // smoothed over the last few moves
        m_lastMoveTime = time;
    }
    m_lastGlobal = global;
}

void ScrollView::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    m_pressed = false;
    // A pause before lifting the finger leaves no speed.
    if (event->timestamp() > m_lastMoveTime + kRestMs)
        m_velocity = QPointF();
    if (m_sideSwipe) {
        m_sideSwipe = false;
        sideSwipeEnded(event->globalPosition().x() - m_pressGlobal.x(), m_velocity.x());
        return;
    }
    if (!m_dragging) {
        // Also reached when the threshold was passed but neither a drag nor a swipe began.
        emit tapped(event->position() + m_offset);
        return;
    }
    m_dragging = false;
    // The finger's speed is negated because moving the finger right lowers the offset.
    finishDrag(-m_velocity);
}

void ScrollView::finishDrag(const QPointF &velocity) {
    if (m_paging && width() > 0) {
        const qreal pageWidth = width();
        // Width 300 and offset 420 give page 1; a speed of 400 takes ceil (2), and −400 takes
        // floor (1).
        qreal page = std::round(m_offset.x() / pageWidth);
        if (velocity.x() > kFlickVelocity)
            page = std::ceil(m_offset.x() / pageWidth);
        else if (velocity.x() < -kFlickVelocity)
            page = std::floor(m_offset.x() / pageWidth);
        // Never more than one page away from where the drag began.
        const qreal startPage = std::round(m_pressOffset.x() / pageWidth);
        // A drag that began on page 0 ends at most on page 1.
        page = std::clamp(page, startPage - 1, startPage + 1);
        const QPointF target = clamped(QPointF(page * pageWidth, m_offset.y()));
        const bool moves = target != m_offset;
        emit didEndDragging(moves);
        if (moves)
            animateTo(target, kPageSnapMs, true);
        else
            emit didEndDecelerating();
        return;
    }
    const bool flick = std::hypot(velocity.x(), velocity.y()) > kFlickVelocity;
    // A speed of (0, 1000) carries 450 points further, then is clamped; below the flick speed
    // nothing moves.
    const QPointF target = clamped(m_offset + velocity * kGlideSeconds);
    const bool glides = flick && target != m_offset;
    emit didEndDragging(glides);
    if (glides)
        animateTo(target, 700, true);
}

void ScrollView::wheelEvent(QWheelEvent *event) {
    if (!m_scrollEnabled || (!canScrollX() && !canScrollY())) {
        event->ignore();
        return;
    }
    // angleDelta is in eighths of a degree: one 120-unit notch gives 60 points.
    QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) * kWheelStep
                                                 : QPointF(event->pixelDelta());
    if (!canScrollY() && delta.x() == 0)
        delta = QPointF(delta.y(), 0); // a plain wheel turns a sideways view
    if (m_paging && width() > 0) {
        // A wheel turning to negative x goes one page forward; only one page per event, and none
        // while an animation runs.
        const int step = delta.x() < 0 ? 1 : (delta.x() > 0 ? -1 : 0);
        if (step == 0 || m_animation)
            return;
        setContentOffset(QPointF((currentPage() + step) * width(), m_offset.y()), true);
    } else {
        stopAnimation();
        // Outside paging, the wheel moves the view at once and cancels any glide.
        applyOffset(clamped(m_offset - delta));
    }
    event->accept();
}

} // namespace kestrune
