#pragma once

#include <functional>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

namespace kestrune {

class CycleScrollView;
class ImageView;
class PageControl;

// The advert strip of the home screen: endless pages of images from the server with a
// page indicator; starts with two pages of the placeholder image.
class BannerView : public QWidget {
    Q_OBJECT
public:
    BannerView(const QRect &frame, const QImage &placeholderImage, QWidget *parent = nullptr);

    QImage placeholdImage() const { return m_placeholdImage; }
    // Changes no page already made.
    void setPlaceholdImage(const QImage &image) { m_placeholdImage = image; }

    // Replaces the pages by one per address (text). An empty list, or one with an element
    // that is not text, changes nothing. A given tap callback replaces the earlier one.
    void reloadBannerImage(const QVariantList &imageUrls, std::function<void(int)> tapAction);

    CycleScrollView *scorllView() const { return m_scorllView; }
    PageControl *pageControl() const { return m_pageControl; }
    QList<ImageView *> pageViews() const;

private:
    ImageView *makePage(int index, const QImage &image);
    void showPages();
    bool isPage(const QWidget *view) const;

    QImage m_placeholdImage;
    CycleScrollView *m_scorllView;
    PageControl *m_pageControl;
    QList<QPointer<ImageView>> m_pages;
};

} // namespace kestrune
