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

WelcomeView::WelcomeView(const QRect &frame, QWidget *parent) : WelcomeView(frame, {}, parent) {}

WelcomeView::WelcomeView(const QRect &frame, std::function<void()> enterCompleted, QWidget *parent)
    : QWidget(parent), completed_(std::move(enterCompleted)) {
    setGeometry(frame);
    setAttribute(Qt::WA_StyledBackground, false);
    setUp();
}

const QStringList &WelcomeView::welImages() {
    if (welImages_.isEmpty())
        welImages_ = {QStringLiteral("guide_01"), QStringLiteral("guide_02"),
                      QStringLiteral("guide_03")};
    return welImages_;
}

void WelcomeView::setUp() {
    const int w = width();
    const int h = height();
    const int count = static_cast<int>(welImages().size());

    scrollView_ = new PagingScrollView(this);
    scrollView_->setGeometry(0, 0, w, h);
    scrollView_->setBounces(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setContentSize(QSizeF(w * count, 0));
    connect(scrollView_, &ScrollView::didScroll, this, &WelcomeView::scrollViewDidScroll);

    for (int i = 0; i < count; ++i) {
        auto *page = new ImageView(imageNamed(welImages().at(i)), scrollView_->contentView());
        page->setGeometry(i * w, y(), w, h);
        page->setContentMode(ContentMode::ScaleAspectFill);
        page->setClipsToBounds(true);
    }

    pageControl_ = new PageControl(this);
    pageControl_->setGeometry(0, h - 40, w, 20);
    pageControl_->setNumberOfPages(count);
    pageControl_->setPageIndicatorTintColor(colors::grey());
    pageControl_->setCurrentPageIndicatorTintColor(colors::white());

    enterButton_ = new Button(scrollView_->contentView());
    enterButton_->setGeometry(w * (count - 1) + (w - 236) / 2, h - 72, 236, 36);
    enterButton_->setBackgroundImage(imageNamed(QStringLiteral("立即体验")));
    connect(enterButton_, &Button::clicked, this, &WelcomeView::toReg);
}

void WelcomeView::scrollViewDidScroll() {
    if (scrollView_->width() <= 0)
        return;
    pageControl_->setCurrentPage(
        static_cast<int>(std::lround(scrollView_->contentOffset().x() / scrollView_->width())));
}

void WelcomeView::toReg() {
    if (leaving_)
        return;
    leaving_ = true;
    // Draw the guide as one picture that grows and fades; its controls stop reacting.
    snapshot_ = grab();
    scrollView_->hide();
    pageControl_->hide();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kLeaveMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, &WelcomeView::finishLeaving);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void WelcomeView::finishLeaving() {
    progress_ = 1.0;
    hide();
    setParent(nullptr);
    const std::function<void()> completed = completed_;
    deleteLater();
    if (completed)
        completed();
}

void WelcomeView::paintEvent(QPaintEvent *) {
    if (!leaving_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(leaveOpacity());
    const QPointF centre = rect().center();
    painter.translate(centre);
    painter.scale(leaveScale(), leaveScale());
    painter.translate(-centre);
    painter.drawPixmap(rect(), snapshot_);
}

} // namespace kestrune
