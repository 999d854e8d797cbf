#pragma once

// A scroll view in the phone's manner: subviews lie on a content view that moves under a
// finger drag (with a kinetic glide after a flick) or the mouse wheel; optional paging snaps
// to whole pages. The offset never goes past the content's edges (no bounce) and no
// indicators are drawn. Geometry is in points.

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;

namespace kestrune {

class ScrollView : public QWidget {
    Q_OBJECT
public:
    explicit ScrollView(QWidget *parent = nullptr);
    ~ScrollView() override;

    // Subviews go here; the content view is as large as the content size (at least the
    // bounds) and moves with the offset.
    QWidget *contentView() const { return m_content; }

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);

    QPointF contentOffset() const { return m_offset; }
    // Clamped to the content. Reports didScroll only when the offset really changes.
    void setContentOffset(const QPointF &offset, bool animated = false);
    QPointF maximumContentOffset() const;

    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    // Kept for callers that set them; this view never bounces and draws no indicators.
    void setBounces(bool) {}
    void setShowsHorizontalScrollIndicator(bool) {}
    void setShowsVerticalScrollIndicator(bool) {}

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    // The page on show for a paging view: the horizontal offset over the width, rounded.
    int currentPage() const;

signals:
    void didScroll(const QPointF &offset);
    void willBeginDragging();
    void didEndDragging(bool willDecelerate);
    void didEndDecelerating();
    void didEndScrollingAnimation();
    // A touch that ended without dragging; the point is in content coordinates.
    void tapped(const QPointF &contentPoint);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    // A drag that goes sideways where the content cannot scroll sideways may be taken by
    // a subclass (swipe-to-delete); return true to take it.
    virtual bool beginSideSwipe(const QPointF &contentPoint) {
        Q_UNUSED(contentPoint);
        return false;
    }
    virtual void sideSwipeMoved(qreal dx) { Q_UNUSED(dx); }
    virtual void sideSwipeEnded(qreal dx, qreal velocityX) {
        Q_UNUSED(dx);
        Q_UNUSED(velocityX);
    }
    // A press anywhere in the view (before it is known to be a tap or a drag).
    virtual void touchBegan(const QPointF &contentPoint) { Q_UNUSED(contentPoint); }

    // Applies the offset to the content view and reports it.
    virtual void offsetChanged() {}

private:
    void applyOffset(const QPointF &offset);
    QPointF clamped(const QPointF &offset) const;
    void layoutContent();
    void stopAnimation();
    void animateTo(const QPointF &target, int durationMs, bool deceleration);
    void finishDrag(const QPointF &velocity);
    bool canScrollX() const;
    bool canScrollY() const;

    QWidget *m_content = nullptr;
    QSizeF m_contentSize;
    QPointF m_offset;
    bool m_paging = false;
    bool m_scrollEnabled = true;

    // Touch tracking.
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_sideSwipe = false;
    bool m_decelerating = false;
    bool m_animationIsDeceleration = false;
    QPointF m_pressGlobal;
    QPointF m_pressOffset;
    QPointF m_lastGlobal;
    QPointF m_velocity;         // points per second
    quint64 m_lastMoveTime = 0; // the last counted event's timestamp, in milliseconds
    QPointer<QVariantAnimation> m_animation;
};

} // namespace kestrune
