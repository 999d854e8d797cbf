#include "shell/banner_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "platform/image_view.h"
#include "platform/page_control.h"
#include "platform/theme.h"
#include "shell/cycle_scroll_view.h"
#include "shell/web_image_loader.h"
#include "ui/image_common.h"

namespace kestrune {

namespace {
constexpr double kBannerInterval = 3.0;
} // namespace

BannerView::BannerView(const QRect &frame, const QImage &placeholderImage, QWidget *parent)
    : QWidget(parent), placeholdImage_(placeholderImage) {
    setGeometry(frame);
    scorllView_ = new CycleScrollView(rect(), kBannerInterval, this);
    for (int k = 0; k < 2; ++k)
        pages_ << makePage(k, placeholdImage_);

    // The indicator spans the window's width, as the home screen is as wide as the window.
    const int indicatorWidth = parent && parent->window() ? parent->window()->width() : width();
    pageControl_ = new PageControl(this);
    pageControl_->setGeometry(0, scorllView_->geometry().bottom() + 1 - 20, indicatorWidth, 20);
    pageControl_->setCurrentPageIndicatorTintColor(colors::white());
    pageControl_->setPageIndicatorTintColor(colors::lightGrey());
    pageControl_->setNumberOfPages(2);
    connect(scorllView_, &CycleScrollView::pagesLaidOut, pageControl_,
            &PageControl::setCurrentPage);
    showPages();
    pageControl_->raise();
}

ImageView *BannerView::makePage(int index, const QImage &image) {
    auto *view = new ImageView(image, this);
    view->setGeometry(index * scorllView_->width(), 0, scorllView_->width(), scorllView_->height());
    view->setContentMode(ContentMode::ScaleAspectFit);
    view->setClipsToBounds(true);
    view->hide();
    return view;
}

bool BannerView::isPage(const QWidget *view) const {
    for (const QPointer<ImageView> &page : pages_)
        if (page == view)
            return true;
    return false;
}

QList<ImageView *> BannerView::pageViews() const {
    QList<ImageView *> views;
    for (const QPointer<ImageView> &v : pages_)
        if (v)
            views << v;
    return views;
}

void BannerView::showPages() {
    scorllView_->setFetchContentViewAtIndex(
        [this](int index) -> QWidget * { return pages_.value(index); });
    scorllView_->setCopyContentViewAtIndex([this](int index) -> QWidget * {
        ImageView *page = pages_.value(index);
        if (!page)
            return nullptr;
        return makePage(0, page->image());
    });
    scorllView_->setTotalPagesCount([this] { return static_cast<int>(pages_.size()); });
}

void BannerView::reloadBannerImage(const QVariantList &imageUrls,
                                   std::function<void(int)> tapAction) {
    if (imageUrls.isEmpty())
        return;
    for (const QVariant &url : imageUrls)
        if (url.typeId() != QMetaType::QString)
            return;

    const QList<QPointer<ImageView>> old = pages_;
    pages_.clear();
    const QImage loading = imageNamed(QStringLiteral("登陆界面_02"));
    for (int k = 0; k < imageUrls.size(); ++k) {
        ImageView *page = makePage(k, loading);
        page->move(k * scorllView_->width(), 0);
        pages_ << page;
        QPointer<ImageView> guard(page);
        WebImageLoader::shared().loadImage(
            QUrl(imageUrls.at(k).toString()), page, [this, guard, k](const QImage &image) {
                if (!guard || image.isNull())
                    return; // a failed load keeps the placeholder
                guard->setImage(image);
                // With two pages the previous page is a copy of the next one.
                if (pages_.size() != 2 || k != (scorllView_->currentPageIndex() + 1) % 2)
                    return;
                for (QWidget *view : scorllView_->contentViews())
                    if (!isPage(view))
                        if (auto *copy = qobject_cast<ImageView *>(view))
                            copy->setImage(image);
            });
    }
    pageControl_->setNumberOfPages(static_cast<int>(pages_.size()));
    if (tapAction)
        scorllView_->setTapActionBlock(std::move(tapAction));
    showPages();
    for (const QPointer<ImageView> &page : old)
        if (page)
            page->deleteLater();
}

} // namespace kestrune
