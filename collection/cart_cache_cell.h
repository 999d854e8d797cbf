#pragma once

// One row of the vehicle cache list: photo, plate number, saving time and address, an
// upload button, and a thin progress bar. The row only shows an upload: the upload itself
// belongs to CartUploadService, so reusing or removing the row never touches it.

#include <QString>

#include "collection/cart_static.h"
#include "platform/table_view.h"

class QLabel;

namespace kestrune {

class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ProgressView;

class CartCacheCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "cartCacheCell";
    static qreal cellForRowHeight() { return 100; }

    explicit CartCacheCell(QWidget *parent = nullptr);

    // Shows the record; the button is enabled unless its uuid is uploading.
    void setCartInfo(const CartStatic &record);
    const CartStatic &cartInfo() const { return m_cartInfo; }
    QString uuid() const { return m_cartInfo.uuid.value_or(QString()); }

    // The row button's action: asks the service to upload the record.
    void uploadCartInfo();

    Button *uploadButton() const { return m_uploadBtn; }
    ProgressView *progressView() const { return m_progressView; }
    ActivityIndicatorView *spinner() const { return m_spinner; }
    Label *titleLabel() const { return m_titleLab; }
    Label *timeLabel() const { return m_timeLab; }
    Label *addressLabel() const { return m_addressLab; }
    ImageView *cartImage() const { return m_cartImage; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    // Follows the service's state of the shown uuid.
    void showUploadState();

    CartStatic m_cartInfo;
    ImageView *m_cartImage = nullptr;
    Label *m_titleLab = nullptr;
    Label *m_timeLab = nullptr;
    Label *m_addressLab = nullptr;
    Button *m_uploadBtn = nullptr;
    ActivityIndicatorView *m_spinner = nullptr;
    ProgressView *m_progressView = nullptr;
};

// "yyyy-MM-dd HH:mm:ss" in the zh_CN locale; "" without a time.
QString cartTimeText(const std::optional<QDateTime> &time);

} // namespace kestrune
