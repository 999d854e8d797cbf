/*
 * Builds one row of the cart cache list from child views of the content view and keeps its upload
 * controls in step with the shared CartUploadService. setCartInfo stores the record and fills the
 * labels. Every service signal for the shown uuid, and every change in bulk running, leads back to
 * showUploadState. That method reads busy, in-flight and progress from the service rather than
 * keeping its own copy. The button only asks the service to upload.
 */
#include "collection/cart_cache_cell.h"

#include <QLocale>

#include "collection/cart_upload_service.h"
#include "platform/activity_indicator.h"
#include "platform/button.h"
#include "platform/image_view.h"
#include "platform/label.h"
#include "ui/color_hex.h"
#include "ui/view_size.h"

namespace kestrune {

QString cartTimeText(const std::optional<QDateTime> &time) {
    // A missing time and an invalid one both give an empty string, so the time label is cleared.
    if (!time || !time->isValid())
        return QString();
    return QLocale(QStringLiteral("zh_CN")).toString(*time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

CartCacheCell::CartCacheCell(QWidget *parent)
    : TableViewCell(QString::fromLatin1(kReuseIdentifier), parent) {
    QWidget *content = contentView();
    m_cartImage = new ImageView(content);
    m_cartImage->setContentMode(ContentMode::ScaleAspectFit);
    m_titleLab = new Label(content);
    m_timeLab = new Label(content);
    m_addressLab = new Label(content);
    m_addressLab->setNumberOfLines(0);
    m_addressLab->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_uploadBtn = new Button(content);
    m_uploadBtn->setBackgroundColor(colorWithHexString(QStringLiteral("39ba20")));
    m_uploadBtn->setTitle(QStringLiteral("上传"));
    m_uploadBtn->setTitleColor(Qt::white);
    connect(m_uploadBtn, &QAbstractButton::clicked, this, &CartCacheCell::uploadCartInfo);
    m_spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, content);
    m_spinner->setHidesWhenStopped(true);
    m_progressView = new ProgressView(content);
    m_progressView->hide();

    CartUploadService *service = CartUploadService::shared();
    // An empty uuid matches nothing, so a row showing a record without a uuid ignores every
    // signal. The comparison uses uuid() at signal time, so a reused row follows the record it
    // shows now.
    auto mine = [this](const QString &uuid) { return !uuid.isEmpty() && uuid == this->uuid(); };
    connect(service, &CartUploadService::uploadStarted, this, [this, mine](const QString &uuid) {
        if (mine(uuid))
            showUploadState();
    });
    connect(service, &CartUploadService::uploadProgress, this,
            [this, mine](const QString &uuid, float fraction) {
                if (mine(uuid))
                    m_progressView->setProgress(fraction);
            });
    connect(service, &CartUploadService::uploadFinished, this, [this, mine](const QString &uuid) {
        if (mine(uuid))
            showUploadState();
    });
    // A bulk run can change busy for every record, so each row rechecks without a uuid filter.
    connect(service, &CartUploadService::bulkRunningChanged, this, [this] { showUploadState(); });
    layoutViews();
}

void CartCacheCell::setCartInfo(const CartStatic &record) {
    m_cartInfo = record;
    m_cartImage->setImage(record.img1);
    m_titleLab->setText(record.carCode.value_or(QString()));
    m_timeLab->setText(cartTimeText(record.time));
    m_addressLab->setText(record.address.value_or(QString()));
    // Refreshing here makes a reused row show the new record's upload state instead of the
    // previous record's.
    showUploadState();
}

void CartCacheCell::uploadCartInfo() {
    CartUploadService::shared()->upload(m_cartInfo);
}

void CartCacheCell::showUploadState() {
    const CartUploadService *service = CartUploadService::shared();
    const QString id = uuid();
    const bool busy = !id.isEmpty() && service->isBusy(id);
    const bool inFlight = !id.isEmpty() && service->isInFlight(id);
    // Busy only disables the button; the spinner and progress bar appear only while the record is
    // actually in flight.
    m_uploadBtn->setEnabled(!busy);
    if (inFlight) {
        m_spinner->raise();
        m_spinner->startAnimating();
        m_progressView->setProgress(service->progressOf(id));
        m_progressView->show();
    } else {
        m_spinner->stopAnimating();
        m_progressView->hide();
        // The progress is reset to 0 so the bar does not start from an old value when it is shown
        // again.
        m_progressView->setProgress(0);
    }
}

void CartCacheCell::resizeEvent(QResizeEvent *event) {
    TableViewCell::resizeEvent(event);
    // The frames depend on the cell's width, so they are recomputed on each resize.
    layoutViews();
}

void CartCacheCell::layoutViews() {
    const qreal w = kestrune::width(this);
    setFrame(m_cartImage, QRectF(10, 10, 60, 80));
    // The text columns start at x 75 and leave 55 on the right for the button. At width 375, each
    // label is 245 wide and the button sits at x 320.
    setFrame(m_titleLab, QRectF(75, 10, w - 130, 20));
    setFrame(m_timeLab, QRectF(75, 30, w - 130, 20));
    setFrame(m_addressLab, QRectF(75, 50, w - 130, 45));
    setFrame(m_uploadBtn, QRectF(w - 55, 30, 50, 40));
    // The spinner sits under the button, never over its "上传"; the progress line runs
    // under the address's frame (two lines of text reach its bottom), never through it.
    setFrame(m_spinner, QRectF(w - 40, 72, 20, 20));
    setFrame(m_progressView, QRectF(10, 96, w - 20, 2));
}

} // namespace kestrune
