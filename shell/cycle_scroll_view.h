#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "shell/cycle_pager.h"

namespace kestrune {

class PagingScrollView;
class RepeatingTimer;

// An endless horizontal pager: only the previous, current and next page views stand in
// its scroll view (three pages wide), which re-centres after every page change. A timer
// moves to the next page every animationDuration seconds, paused while the user drags.
class CycleScrollView : public QWidget {
    Q_OBJECT
public:
    // With a duration of 0 or less there is no timer.
    CycleScrollView(const QRect &frame, double animationDuration, QWidget *parent = nullptr);
    ~CycleScrollView() override;

    // Page index -> the view that shows it (the owner keeps the view).
    void setFetchContentViewAtIndex(std::function<QWidget *(int)> fetch);
    // Page index -> a new view showing the same as that page (two pages need the next page
    // twice); the pager owns the copy.
    void setCopyContentViewAtIndex(std::function<QWidget *(int)> copy);
    // Reads the page count at once, lays the pages out and starts the timer.
    void setTotalPagesCount(const std::function<int()> &count);
    void setTapActionBlock(std::function<void(int)> tap);

    PagingScrollView *scrollView() const { return scrollView_; }
    RepeatingTimer *animationTimer() const { return animationTimer_; }
    double animationDuration() const { return animationDuration_; }
    int totalPageCount() const { return pager_.totalPageCount(); }
    int currentPageIndex() const { return pager_.currentPageIndex(); }
    QList<QWidget *> contentViews() const;

    // Timer and drag events, as the scroll view and the timer report them.
    void animationTimerDidFired();
    void scrollViewDidScroll();
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDragging();
    void scrollViewDidEndDecelerating();
    void contentViewTapAction();

signals:
    // After every layout, with the page on show.
    void pagesLaidOut(int currentPageIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void configContentViews();
    double pageWidth() const;

    PagingScrollView *scrollView_;
    QWidget *stash_; // keeps page views that are out of the scroll view
    CyclePager pager_;
    QList<QPointer<QWidget>> contentViews_;
    QPointer<QWidget> copiedView_;
    RepeatingTimer *animationTimer_ = nullptr;
    double animationDuration_ = 0;
    std::function<QWidget *(int)> fetch_;
    std::function<QWidget *(int)> copy_;
    std::function<void(int)> tap_;
    bool layingOut_ = false;
};

} // namespace kestrune
