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

    PagingScrollView *scrollView() const { return m_scrollView; }
    RepeatingTimer *animationTimer() const { return m_animationTimer; }
    double animationDuration() const { return m_animationDuration; }
    int totalPageCount() const { return m_pager.totalPageCount(); }
    int currentPageIndex() const { return m_pager.currentPageIndex(); }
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

    PagingScrollView *m_scrollView;
    QWidget *m_stash; // keeps page views that are out of the scroll view
    CyclePager m_pager;
    QList<QPointer<QWidget>> m_contentViews;
    QPointer<QWidget> m_copiedView;
    RepeatingTimer *m_animationTimer = nullptr;
    double m_animationDuration = 0;
    std::function<QWidget *(int)> m_fetch;
    std::function<QWidget *(int)> m_copy;
    std::function<void(int)> m_tap;
    bool m_layingOut = false;
};

} // namespace kestrune
