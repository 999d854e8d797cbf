#include "shell/cycle_scroll_view.h"

#include "platform/paging_scroll_view.h"
#include "shell/ns_timer_addition.h"

namespace kestrune {

CycleScrollView::CycleScrollView(const QRect &frame, double animationDuration, QWidget *parent)
    : QWidget(parent), scrollView_(new PagingScrollView(this)), stash_(new QWidget(this)) {
    setGeometry(frame);
    stash_->hide();
    scrollView_->setGeometry(rect());
    scrollView_->setContentSize(QSizeF(3 * width(), 0));
    scrollView_->setContentOffset(QPointF(width(), 0));
    connect(scrollView_, &ScrollView::didScroll, this, &CycleScrollView::scrollViewDidScroll);
    connect(scrollView_, &ScrollView::willBeginDragging, this,
            &CycleScrollView::scrollViewWillBeginDragging);
    connect(scrollView_, &ScrollView::didEndDragging, this,
            &CycleScrollView::scrollViewDidEndDragging);
    connect(scrollView_, &ScrollView::didEndDecelerating, this,
            &CycleScrollView::scrollViewDidEndDecelerating);
    connect(scrollView_, &ScrollView::tapped, this, &CycleScrollView::contentViewTapAction);
    if (animationDuration > 0) {
        animationDuration_ = animationDuration;
        animationTimer_ = new RepeatingTimer(
            static_cast<int>(animationDuration * 1000), [this] { animationTimerDidFired(); }, this);
        animationTimer_->pauseTimer();
    }
}

CycleScrollView::~CycleScrollView() {
    // No timer outlives its pager.
    if (animationTimer_)
        animationTimer_->invalidate();
}

void CycleScrollView::setFetchContentViewAtIndex(std::function<QWidget *(int)> fetch) {
    fetch_ = std::move(fetch);
}

void CycleScrollView::setCopyContentViewAtIndex(std::function<QWidget *(int)> copy) {
    copy_ = std::move(copy);
}

void CycleScrollView::setTapActionBlock(std::function<void(int)> tap) {
    tap_ = std::move(tap);
}

void CycleScrollView::setTotalPagesCount(const std::function<int()> &count) {
    if (!pager_.setTotalPageCount(count ? count() : 0))
        return;
    configContentViews();
    scrollView_->setScrollEnabled(pager_.userCanScroll());
    if (pager_.totalPageCount() > 1 && animationTimer_)
        animationTimer_->resumeTimerAfterTimeInterval(animationDuration_);
}

QList<QWidget *> CycleScrollView::contentViews() const {
    QList<QWidget *> views;
    for (const QPointer<QWidget> &v : contentViews_)
        if (v)
            views << v;
    return views;
}

double CycleScrollView::pageWidth() const {
    return scrollView_->width();
}

void CycleScrollView::configContentViews() {
    layingOut_ = true;
    for (const QPointer<QWidget> &view : std::as_const(contentViews_))
        if (view && view != copiedView_) {
            view->hide();
            view->setParent(stash_);
        }
    if (copiedView_)
        copiedView_->deleteLater();
    contentViews_.clear();

    if (fetch_) {
        for (const CyclePager::Slot &slot : pager_.pageSet()) {
            QWidget *view = nullptr;
            if (slot.copy) {
                view = copy_ ? copy_(slot.page) : nullptr;
                copiedView_ = view;
            } else {
                view = fetch_(slot.page);
            }
            if (view)
                contentViews_ << view;
        }
    }
    const int w = static_cast<int>(pageWidth());
    for (int k = 0; k < contentViews_.size(); ++k) {
        QWidget *view = contentViews_[k];
        view->setParent(scrollView_->contentView());
        view->move(k * w, 0);
        view->show();
    }
    scrollView_->setContentOffset(QPointF(pager_.restingOffset(w), 0));
    layingOut_ = false;
    emit pagesLaidOut(pager_.currentPageIndex());
}

void CycleScrollView::scrollViewDidScroll() {
    if (layingOut_)
        return;
    if (pager_.scrolledTo(scrollView_->contentOffset().x(), pageWidth()))
        configContentViews();
}

void CycleScrollView::animationTimerDidFired() {
    const QPointF offset = scrollView_->contentOffset();
    if (const auto x = pager_.automaticMoveFrom(offset.x(), pageWidth()))
        scrollView_->setContentOffset(QPointF(*x, offset.y()));
}

void CycleScrollView::scrollViewWillBeginDragging() {
    if (animationTimer_)
        animationTimer_->pauseTimer();
}

void CycleScrollView::scrollViewDidEndDragging() {
    if (animationTimer_)
        animationTimer_->resumeTimerAfterTimeInterval(animationDuration_);
}

void CycleScrollView::scrollViewDidEndDecelerating() {
    if (pager_.totalPageCount() > 1)
        scrollView_->setContentOffset(QPointF(pageWidth(), 0));
}

void CycleScrollView::contentViewTapAction() {
    if (tap_)
        tap_(pager_.currentPageIndex());
}

void CycleScrollView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    scrollView_->setGeometry(rect());
    scrollView_->setContentSize(QSizeF(3 * width(), 0));
}

} // namespace kestrune
