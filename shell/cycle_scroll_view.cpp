/*
 * Shows an endless row of pages in a paging scroll view whose content is three pages wide.
 * CyclePager picks the pages, the fetch and copy callbacks supply their widgets, and after each
 * step the view re-centres on the middle page. A repeating timer moves one page at a time and is
 * paused while the user drags; taps report the current page.
 */
#include "shell/cycle_scroll_view.h"

#include "platform/paging_scroll_view.h"
#include "shell/ns_timer_addition.h"

namespace kestrune {

CycleScrollView::CycleScrollView(const QRect &frame, double animationDuration, QWidget *parent)
    : QWidget(parent), m_scrollView(new PagingScrollView(this)), m_stash(new QWidget(this)) {
    setGeometry(frame);
    m_stash->hide();
    m_scrollView->setGeometry(rect());
    // The content holds three slots (previous, current and next) and rests on the middle one.
    m_scrollView->setContentSize(QSizeF(3 * width(), 0));
    m_scrollView->setContentOffset(QPointF(width(), 0));
    connect(m_scrollView, &ScrollView::didScroll, this, &CycleScrollView::scrollViewDidScroll);
    connect(m_scrollView, &ScrollView::willBeginDragging, this,
            &CycleScrollView::scrollViewWillBeginDragging);
    connect(m_scrollView, &ScrollView::didEndDragging, this,
            &CycleScrollView::scrollViewDidEndDragging);
    connect(m_scrollView, &ScrollView::didEndDecelerating, this,
            &CycleScrollView::scrollViewDidEndDecelerating);
    connect(m_scrollView, &ScrollView::tapped, this, &CycleScrollView::contentViewTapAction);
    if (animationDuration > 0) {
        m_animationDuration = animationDuration;
        m_animationTimer = new RepeatingTimer(
            static_cast<int>(animationDuration * 1000), [this] { animationTimerDidFired(); }, this);
        // The timer starts paused; setTotalPagesCount resumes it once there are at least two
        // pages.
        m_animationTimer->pauseTimer();
    }
}

CycleScrollView::~CycleScrollView() {
    // No timer outlives its pager.
    if (m_animationTimer)
        m_animationTimer->invalidate();
}

void CycleScrollView::setFetchContentViewAtIndex(std::function<QWidget *(int)> fetch) {
    m_fetch = std::move(fetch);
}

void CycleScrollView::setCopyContentViewAtIndex(std::function<QWidget *(int)> copy) {
    m_copy = std::move(copy);
}

void CycleScrollView::setTapActionBlock(std::function<void(int)> tap) {
    m_tap = std::move(tap);
}

void CycleScrollView::setTotalPagesCount(const std::function<int()> &count) {
    // With no pages, the laid-out views and the timer stay as they were.
    if (!m_pager.setTotalPageCount(count ? count() : 0))
        return;
    configContentViews();
    m_scrollView->setScrollEnabled(m_pager.userCanScroll());
    if (m_pager.totalPageCount() > 1 && m_animationTimer)
        m_animationTimer->resumeTimerAfterTimeInterval(m_animationDuration);
}

QList<QWidget *> CycleScrollView::contentViews() const {
    QList<QWidget *> views;
    for (const QPointer<QWidget> &v : m_contentViews)
        if (v)
            views << v;
    return views;
}

double CycleScrollView::pageWidth() const {
    return m_scrollView->width();
}

void CycleScrollView::configContentViews() {
    // Any scroll signal raised while the views are moved, such as by the offset reset below, is
    // ignored by scrollViewDidScroll.
    m_layingOut = true;
    // Views from the fetch callback belong to its owner and are reused, so they are only hidden
    // and parked in the stash; the copy is made for each layout and is deleted.
    for (const QPointer<QWidget> &view : std::as_const(m_contentViews))
        if (view && view != m_copiedView) {
            view->hide();
            view->setParent(m_stash);
        }
    if (m_copiedView)
        m_copiedView->deleteLater();
    m_contentViews.clear();

    if (m_fetch) {
        for (const CyclePager::Slot &slot : m_pager.pageSet()) {
            QWidget *view = nullptr;
            if (slot.copy) {
                view = m_copy ? m_copy(slot.page) : nullptr;
                m_copiedView = view;
            } else {
                view = m_fetch(slot.page);
            }
            if (view)
                m_contentViews << view;
        }
    }
    const int w = static_cast<int>(pageWidth());
    for (int k = 0; k < m_contentViews.size(); ++k) {
        QWidget *view = m_contentViews[k];
        view->setParent(m_scrollView->contentView());
        view->move(k * w, 0);
        view->show();
    }
    // One page rests at offset 0; more pages rest at one page width, the middle slot.
    m_scrollView->setContentOffset(QPointF(m_pager.restingOffset(w), 0));
    m_layingOut = false;
    emit pagesLaidOut(m_pager.currentPageIndex());
}

void CycleScrollView::scrollViewDidScroll() {
    if (m_layingOut)
        return;
    // Crossing an edge steps the page and lays the slots out again, which puts the offset back in
    // the middle.
    if (m_pager.scrolledTo(m_scrollView->contentOffset().x(), pageWidth()))
        configContentViews();
}

void CycleScrollView::animationTimerDidFired() {
    const QPointF offset = m_scrollView->contentOffset();
    if (const auto x = m_pager.automaticMoveFrom(offset.x(), pageWidth()))
        m_scrollView->setContentOffset(QPointF(*x, offset.y()));
}

void CycleScrollView::scrollViewWillBeginDragging() {
    if (m_animationTimer)
        m_animationTimer->pauseTimer();
}

void CycleScrollView::scrollViewDidEndDragging() {
    if (m_animationTimer)
        m_animationTimer->resumeTimerAfterTimeInterval(m_animationDuration);
}

void CycleScrollView::scrollViewDidEndDecelerating() {
    if (m_pager.totalPageCount() > 1)
        m_scrollView->setContentOffset(QPointF(pageWidth(), 0));
}

void CycleScrollView::contentViewTapAction() {
    // Reports the page shown, whichever slot was tapped.
    if (m_tap)
        m_tap(m_pager.currentPageIndex());
}

void CycleScrollView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_scrollView->setGeometry(rect());
    // Page views are not moved here; their positions follow the new width at the next layout.
    m_scrollView->setContentSize(QSizeF(3 * width(), 0));
}

} // namespace kestrune
