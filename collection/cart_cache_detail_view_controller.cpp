/*
 * Builds the read-only detail page of one cached record inside a scroll view: the photo at the
 * top, then five title/value rows stacked below it. configView reads m_cart only once, so setCart
 * must be called before the view is built. The row widgets are kept in m_rows, and the height of
 * the scroll content comes from the bottom of the last row.
 */
#include "collection/cart_cache_detail_view_controller.h"

#include <QVBoxLayout>

#include "collection/cart_cache_cell.h"
#include "platform/device_profile.h"
#include "platform/image_view.h"
#include "platform/scroll_view.h"
#include "ui/view_short.h"
#include "ui/view_size.h"

namespace kestrune {

// Scales the height by the width ratio. For example, a 400×300 photo at width 355 gives 300 / 400
// × 355 = 266.25. A null image has a zero size, so the photo takes no height.
qreal cartPhotoHeight(const QSize &photoSize, qreal width) {
    if (photoSize.width() <= 0 || photoSize.height() <= 0 || width <= 0)
        return 0;
    return qreal(photoSize.height()) / photoSize.width() * width;
}

CartCacheDetailViewController::CartCacheDetailViewController(QObject *parent)
    : ViewController(parent) {
    setTitle(QStringLiteral("车辆采集"));
}

void CartCacheDetailViewController::configView() {
    QWidget *root = view();
    // The default view is white already.

    const qreal w = DeviceProfile::current().width;
    m_scrollView = new ScrollView(root);
    auto *fill = new QVBoxLayout(root); // the scroll view follows the page's size
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_scrollView);

    QWidget *content = m_scrollView->contentView();
    m_photoView = new ImageView(m_cart.img1, content);
    m_photoView->setContentMode(ContentMode::ScaleAspectFill);
    m_photoView->setClipsToBounds(true);
    setFrame(m_photoView, QRectF(10, 10, w - 20, cartPhotoHeight(m_cart.img1.size(), w - 20)));

    const QPair<QString, QString> entries[] = {
        {QStringLiteral("采集地址:"), m_cart.address.value_or(QString())},
        {QStringLiteral("车牌颜色:"), m_cart.carColor.value_or(QString())},
        {QStringLiteral("车牌号码:"), m_cart.carCode.value_or(QString())},
        {QStringLiteral("备注:"), m_cart.note.value_or(QString())},
        {QStringLiteral("采集时间:"), cartTimeText(m_cart.time)},
    };
    // Each row is given height 0 and sized by payinInfoWithFrame. Its bottom plus a 10-point gap
    // becomes the next row's y, and the final y becomes the content height, so the last row can be
    // scrolled into view.
    qreal y = bottom(m_photoView) + 20;
    for (const auto &[title, value] : entries) {
        QWidget *row = payinInfoWithFrame(QRectF(15, y, w - 30, 0), title,
                                          payinInfoNormalAttributed(value, Qt::black), content);
        m_rows.append(row);
        y = bottom(row) + 10;
    }
    m_scrollView->setContentSize(QSizeF(w, y));
}

} // namespace kestrune
