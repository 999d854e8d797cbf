#pragma once

// The read-only page "车辆采集" of one cached record: the photo across the screen, then the
// address, plate colour, plate number, note and time as title/value rows.

#include <QList>
#include <QSizeF>

#include "collection/cart_static.h"
#include "platform/view_controller.h"

namespace kestrune {

class ImageView;
class ScrollView;

// The photo's height at the given width, keeping its proportions; 0 without a photo.
qreal cartPhotoHeight(const QSize &photoSize, qreal width);

class CartCacheDetailViewController : public ViewController {
    Q_OBJECT
public:
    explicit CartCacheDetailViewController(QObject *parent = nullptr);

    // Set before the page is shown; the page is built from the values at that moment.
    void setCart(const CartStatic &cart) { m_cart = cart; }
    const CartStatic &cart() const { return m_cart; }

    ScrollView *scrollView() const { return m_scrollView; }
    ImageView *photoView() const { return m_photoView; }
    // The five title/value rows, top to bottom.
    const QList<QWidget *> &rows() const { return m_rows; }

protected:
    void configView() override;

private:
    CartStatic m_cart;
    ScrollView *m_scrollView = nullptr;
    ImageView *m_photoView = nullptr;
    QList<QWidget *> m_rows;
};

} // namespace kestrune
