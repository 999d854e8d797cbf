#pragma once

#include <functional>

#include <QPixmap>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace kestrune {

class Button;
class PageControl;
class PagingScrollView;

// The first-run guide: full-screen pictures swiped sideways with a page indicator, and on
// the last page an enter button that grows and fades the guide away.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeaveMs = 1000;

    explicit WelcomeView(const QRect &frame, QWidget *parent = nullptr);
    WelcomeView(const QRect &frame, std::function<void()> enterCompleted,
                QWidget *parent = nullptr);

    const QStringList &welImages();
    PageControl *pageControl() const { return pageControl_; }
    PagingScrollView *scrollView() const { return scrollView_; }
    Button *enterButton() const { return enterButton_; }

    // The enter button's action: acts once; a second tap during the fade is ignored.
    void toReg();
    bool isLeaving() const { return leaving_; }
    // During the leave: the scale (1 to 1.2) and opacity (1 to 0) drawn.
    double leaveScale() const { return 1.0 + 0.2 * progress_; }
    double leaveOpacity() const { return 1.0 - progress_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void scrollViewDidScroll();
    void finishLeaving();

    QStringList welImages_;
    PagingScrollView *scrollView_ = nullptr;
    PageControl *pageControl_ = nullptr;
    Button *enterButton_ = nullptr;
    std::function<void()> completed_;
    bool leaving_ = false;
    double progress_ = 0;
    QPixmap snapshot_;
};

} // namespace kestrune
