/*
 * Builds a full-frame guide from a list of picture names. A paging scroll view holds one picture
 * per page side by side, a page indicator follows the nearest page as the user scrolls, and an
 * enter button sits near the bottom of the last page. Tapping the button freezes the guide into
 * one snapshot, hides the live controls, and animates that snapshot growing and fading over
 * kLeaveMs. paintEvent draws the snapshot only while leaving. When the animation ends, the view
 * detaches, schedules its own deletion, and then calls the completion callback given to the
 * constructor, if there is one.
 */
#include "shell/welcome_view.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "platform/button.h"
#include "platform/image_view.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "platform/theme.h"
#include "ui/image_common.h"

namespace kestrune {

// Delegates with an empty callback, so finishing the leave calls nothing.
WelcomeView::WelcomeView(const QRect &frame, QWidget *parent) : WelcomeView(frame, {}, parent) {}

WelcomeView::WelcomeView(const QRect &frame, std::function<void()> enterCompleted, QWidget *parent)
    : QWidget(parent), m_completed(std::move(enterCompleted)) {
    setGeometry(frame);
    setAttribute(Qt::WA_StyledBackground, false);
    // setUp reads width() and height(), so the geometry must be set before it runs.
    setUp();
}

// The names are filled on the first call and cached, and every later call returns the same list.
const QStringList &WelcomeView::welImages() {
    if (m_welImages.isEmpty())
        m_welImages = {QStringLiteral("guide_01"), QStringLiteral("guide_02"),
                       QStringLiteral("guide_03")};
    return m_welImages;
}

void WelcomeView::setUp() {
    const int w = width();
    const int h = height();
    const int count = static_cast<int>(welImages().size());

    m_scrollView = new PagingScrollView(this);
    m_scrollView->setGeometry(0, 0, w, h);
    m_scrollView->setBounces(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    // The content is one frame width per picture. For example, 3 pictures on a 375-wide frame give
    // a content width of 1125.
    m_scrollView->setContentSize(QSizeF(w * count, 0));
    connect(m_scrollView, &ScrollView::didScroll, this, &WelcomeView::scrollViewDidScroll);

    for (int i = 0; i < count; ++i) {
        auto *page = new ImageView(imageNamed(welImages().at(i)), m_scrollView->contentView());
        page->setGeometry(i * w, y(), w, h);
        page->setContentMode(ContentMode::ScaleAspectFill);
        page->setClipsToBounds(true);
    }

    m_pageControl = new PageControl(this);
    m_pageControl->setGeometry(0, h - 40, w, 20);
    m_pageControl->setNumberOfPages(count);
    m_pageControl->setPageIndicatorTintColor(greyColor());
    m_pageControl->setCurrentPageIndicatorTintColor(whiteColor());

    m_enterButton = new Button(m_scrollView->contentView());
    // Centres the 236-wide button on the last page. With w = 375 and 3 pages, x = 750 + 69 = 819,
    // and the button sits 72 above the bottom. Being a child of the content view, it scrolls with
    // the last picture.
    m_enterButton->setGeometry(w * (count - 1) + (w - 236) / 2, h - 72, 236, 36);
    m_enterButton->setBackgroundImage(imageNamed(QStringLiteral("立即体验")));
    connect(m_enterButton, &Button::clicked, this, &WelcomeView::toReg);
}

void WelcomeView::scrollViewDidScroll() {
    // Guards the division below against a scroll view with no width.
    if (m_scrollView->width() <= 0)
        return;
    // The offset divided by the page width is rounded to the nearest page, so the indicator
    // switches at the halfway point. An offset of 200 on a 375-wide view gives 0.53, which is page
    // 1.
    m_pageControl->setCurrentPage(
        static_cast<int>(std::lround(m_scrollView->contentOffset().x() / m_scrollView->width())));
}

void WelcomeView::toReg() {
    // m_leaving stops a second animation from starting and also switches paintEvent on.
    if (m_leaving)
        return;
    m_leaving = true;
    // Draw the guide as one picture that grows and fades; its controls stop reacting.
    m_snapshot = grab();
    m_scrollView->hide();
    m_pageControl->hide();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kLeaveMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, &WelcomeView::finishLeaving);
    // DeleteWhenStopped frees the animation after it emits finished.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void WelcomeView::finishLeaving() {
    m_progress = 1.0;
    hide();
    setParent(nullptr);
    // Detaching first removes the view from its parent's children at once. The callback is copied
    // to a local so that the call does not read a member of an object already scheduled for
    // deletion.
    const std::function<void()> completed = m_completed;
    deleteLater();
    if (completed)
        completed();
}

void WelcomeView::paintEvent(QPaintEvent *) {
    // Before the leave, the child widgets draw everything and this widget paints nothing itself.
    if (!m_leaving)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(leaveOpacity());
    // Translating to the centre, scaling, and translating back scales about the centre. At
    // progress 0.5, the snapshot is drawn 1.1 times its size at opacity 0.5.
    const QPointF centre = rect().center();
    painter.translate(centre);
    painter.scale(leaveScale(), leaveScale());
    painter.translate(-centre);
    painter.drawPixmap(rect(), m_snapshot);
}

} // namespace kestrune
