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
    PageControl *pageControl() const { return m_pageControl; }
    PagingScrollView *scrollView() const { return m_scrollView; }
    Button *enterButton() const { return m_enterButton; }

    // The enter button's action: acts once; a second tap during the fade is ignored.
    void toReg();
    bool isLeaving() const { return m_leaving; }
    // During the leave: the scale (1 to 1.2) and opacity (1 to 0) drawn.
    double leaveScale() const { return 1.0 + 0.2 * m_progress; }
    double leaveOpacity() const { return 1.0 - m_progress; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void scrollViewDidScroll();
    void finishLeaving();

    QStringList m_welImages;
    PagingScrollView *m_scrollView = nullptr;
    PageControl *m_pageControl = nullptr;
    Button *m_enterButton = nullptr;
    std::function<void()> m_completed;
    bool m_leaving = false;
    double m_progress = 0;
    QPixmap m_snapshot;
};

} // namespace kestrune
