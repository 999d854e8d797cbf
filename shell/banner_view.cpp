/*
 * Builds the home screen's advert strip. Image pages kept in m_pages are handed to a
 * CycleScrollView through callbacks, and a PageControl follows the pager's current page.
 * reloadBannerImage swaps in one page per address, and each page's image arrives later from
 * WebImageLoader.
 */
#include "shell/banner_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "platform/image_view.h"
#include "platform/page_control.h"
#include "platform/theme.h"
#include "platform/web_image_loader.h"
#include "shell/cycle_scroll_view.h"
#include "ui/image_common.h"

namespace kestrune {

namespace {
// Seconds between automatic page moves; the pager's timer turns it into milliseconds.
constexpr double kBannerInterval = 3.0;
} // namespace

BannerView::BannerView(const QRect &frame, const QImage &placeholderImage, QWidget *parent)
    : QWidget(parent), m_placeholdImage(placeholderImage) {
    setGeometry(frame);
    m_scorllView = new CycleScrollView(rect(), kBannerInterval, this);
    for (int k = 0; k < 2; ++k)
        m_pages << makePage(k, m_placeholdImage);

    // The indicator spans the window's width, as the home screen is as wide as the window.
    const int indicatorWidth = parent && parent->window() ? parent->window()->width() : width();
    m_pageControl = new PageControl(this);
    // bottom() is the last pixel row, so the indicator fills the strip's lowest 20 rows: with a
    // frame 150 high it starts at y 130.
    m_pageControl->setGeometry(0, m_scorllView->geometry().bottom() + 1 - 20, indicatorWidth, 20);
    m_pageControl->setCurrentPageIndicatorTintColor(whiteColor());
    m_pageControl->setPageIndicatorTintColor(lightGreyColor());
    m_pageControl->setNumberOfPages(2);
    connect(m_scorllView, &CycleScrollView::pagesLaidOut, m_pageControl,
            &PageControl::setCurrentPage);
    // Must come after m_pages is filled, because installing the page count lays the pages out at
    // once.
    showPages();
    m_pageControl->raise();
}

ImageView *BannerView::makePage(int index, const QImage &image) {
    // Pages start hidden; the pager shows and places the ones it lays into the content.
    auto *view = new ImageView(image, this);
    view->setGeometry(index * m_scorllView->width(), 0, m_scorllView->width(),
                      m_scorllView->height());
    view->setContentMode(ContentMode::ScaleAspectFit);
    view->setClipsToBounds(true);
    view->hide();
    return view;
}

bool BannerView::isPage(const QWidget *view) const {
    for (const QPointer<ImageView> &page : m_pages)
        if (page == view)
            return true;
    return false;
}

QList<ImageView *> BannerView::pageViews() const {
    QList<ImageView *> views;
    for (const QPointer<ImageView> &v : m_pages)
        if (v)
            views << v;
    return views;
}

void BannerView::showPages() {
    m_scorllView->setFetchContentViewAtIndex(
        [this](int index) -> QWidget * { return m_pages.value(index); });
    m_scorllView->setCopyContentViewAtIndex([this](int index) -> QWidget * {
        ImageView *page = m_pages.value(index);
        if (!page)
            return nullptr;
        // The copy that fills the previous slot when there are two pages is a new widget with the
        // same image, since one widget cannot sit in two places.
        return makePage(0, page->image());
    });
    m_scorllView->setTotalPagesCount([this] { return static_cast<int>(m_pages.size()); });
}

void BannerView::reloadBannerImage(const QVariantList &imageUrls,
                                   std::function<void(int)> tapAction) {
    if (imageUrls.isEmpty())
        return;
    for (const QVariant &url : imageUrls)
        if (url.typeId() != QMetaType::QString)
            return;

    // The old pages stay alive until the new ones are laid out, so the pager can move them aside
    // first; they are deleted after showPages.
    const QList<QPointer<ImageView>> old = m_pages;
    m_pages.clear();
    const QImage loading = imageNamed(QStringLiteral("登陆界面_02"));
    for (int k = 0; k < imageUrls.size(); ++k) {
        ImageView *page = makePage(k, loading);
        page->move(k * m_scorllView->width(), 0);
        m_pages << page;
        QPointer<ImageView> guard(page);
        WebImageLoader::shared().loadImage(
            QUrl(imageUrls.at(k).toString()), page, [this, guard, k](const QImage &image) {
                // The page is the load's context and is also checked here, so a page replaced by a
                // later reload gets nothing.
                if (!guard || image.isNull())
                    return; // a failed load keeps the placeholder
                guard->setImage(image);
                // With two pages the previous page is a copy of the next one.
                if (m_pages.size() != 2 || k != (m_scorllView->currentPageIndex() + 1) % 2)
                    return;
                for (QWidget *view : m_scorllView->contentViews())
                    if (!isPage(view))
                        if (auto *copy = qobject_cast<ImageView *>(view))
                            copy->setImage(image);
            });
    }
    m_pageControl->setNumberOfPages(static_cast<int>(m_pages.size()));
    if (tapAction)
        m_scorllView->setTapActionBlock(std::move(tapAction));
    showPages();
    for (const QPointer<ImageView> &page : old)
        if (page)
            page->deleteLater();
}

} // namespace kestrune
