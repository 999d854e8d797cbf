/*
 * Shows the cached vehicle records in a table, with delete-all and upload-all buttons pinned below
 * it. Each appearance rereads the archive, drops records the upload service reports as sent,
 * clears stale "being sent" marks and reloads the table. A deletion is written to CartCacheArchive
 * by uuid before its row leaves m_dataArray. The service's uploadFinished signal removes the row
 * of an accepted record, and bulkRunningChanged keeps the upload-all button disabled while a bulk
 * upload runs.
 */
#include "collection/cart_cache_view_controller.h"

#include <QDebug>
#include <QEvent>

#include "collection/cart_cache_archive.h"
#include "collection/cart_cache_cell.h"
#include "collection/cart_cache_detail_view_controller.h"
#include "collection/cart_upload_service.h"
#include "net/user_feedback.h"
#include "platform/button.h"
#include "platform/navigation_controller.h"
#include "ui/alert_additions.h"
#include "ui/standard_controls.h"
#include "ui/table_view_common.h"
#include "ui/view_size.h"

namespace kestrune {

namespace {

QString uuidOf(const CartStatic &record) {
    return record.uuid.value_or(QString());
}

// Tells the user what they must know of an archive operation; true when it was written.
bool reportArchiveOutcome(const CartCacheArchive::Outcome &outcome) {
    // The tip for a moved-aside archive is shown whether or not the write then succeeded, so both
    // messages can appear for one operation.
    if (!outcome.movedAsidePath.isEmpty())
        showHudTipStr(CartCacheArchive::unreadableArchiveTip(outcome.movedAsidePath));
    if (!outcome.saved) {
        qWarning().noquote() << "vehicle cache not written:" << outcome.errorText;
        showHudTipStr(QStringLiteral("缓存写入失败"));
    }
    return outcome.saved;
}

} // namespace

CartCacheViewController::CartCacheViewController(QObject *parent) : ViewController(parent) {
    setTitle(QStringLiteral("车辆采集缓存"));
    CartUploadService *service = CartUploadService::shared();
    // Passing this as the context object ends the connection when the controller is destroyed.
    // Refused and TransportError outcomes leave the row in place.
    connect(service, &CartUploadService::uploadFinished, this,
            [this](const QString &uuid, CartUploadService::Outcome outcome) {
                if (outcome == CartUploadService::Outcome::Accepted)
                    recordUploaded(uuid);
            });
    connect(service, &CartUploadService::bulkRunningChanged, this, [this](bool running) {
        // The button does not exist until configView runs, and configView then sets its starting
        // state from isBulkRunning itself.
        if (m_allUploadBtn)
            m_allUploadBtn->setEnabled(!running);
    });
}

void CartCacheViewController::configView() {
    QWidget *root = view();
    // The default view is white already.

    m_tableView = new TableView(root);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->setRowHeight(CartCacheCell::cellForRowHeight());
    m_tableView->registerCellFactory(QString::fromLatin1(CartCacheCell::kReuseIdentifier),
                                     [] { return new CartCacheCell; });

    // Both buttons start with an empty frame. layoutViews places them, once at the end of
    // configView and again on every resize of the root view through the event filter.
    m_deleteAllBtn = commintBtnWithFrame(
        QRectF(), QStringLiteral("一键删除"), this, [this] { uploadBtnclick(kDeleteAllTag); },
        root);
    m_allUploadBtn = commintBtnWithFrame(
        QRectF(), QStringLiteral("一键上传"), this, [this] { uploadBtnclick(kUploadAllTag); },
        root);
    m_allUploadBtn->setEnabled(!CartUploadService::shared()->isBulkRunning());
    root->installEventFilter(this);
    layoutViews();
}

bool CartCacheViewController::eventFilter(QObject *watched, QEvent *event) {
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutViews();
    return ViewController::eventFilter(watched, event);
}

void CartCacheViewController::layoutViews() {
    const qreal w = width(view());
    const qreal h = height(view());
    // For a 375×667 view, the table is 375×607 and each button is 172.5×40 at y 617: delete at x
    // 10, upload at x 192.5. That leaves 10 points at each edge and between the buttons. qMax
    // keeps the table height at 0 for views shorter than 60.
    setFrame(m_tableView, QRectF(0, 0, w, qMax<qreal>(0, h - 60)));
    const QSizeF buttonSize(w / 2 - 15, 40);
    setFrame(m_deleteAllBtn,
             QRectF(QPointF(w / 2 - 5 - buttonSize.width(), h - 10 - 40), buttonSize));
    setFrame(m_allUploadBtn, QRectF(QPointF(w / 2 + 5, h - 10 - 40), buttonSize));
}

void CartCacheViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Rereading on every appearance picks up records cached by the capture screen and records
    // removed by uploads while the screen was away.
    readArchive();
}

void CartCacheViewController::readArchive() {
    CartUploadService *service = CartUploadService::shared();
    // A record the server accepted gets another attempt to leave the archive before the listing is
    // taken.
    service->removeSentRecords();
    CartCacheArchive archive;
    CartCacheArchive::Listing listed = archive.list();
    reportArchiveOutcome(listed.outcome);
    // A record the server has already, though the archive still holds it, is not offered.
    listed.records.removeIf([service](const CartStatic &r) { return service->isSent(uuidOf(r)); });
    // A "being sent" mark of a record that no upload of this run sends was left by a run
    // that ended mid-upload (or by an older version): it was not sent, and is offered again.
    bool stale = false;
    for (CartStatic &record : listed.records) {
        if (record.isUploading && !service->isBusy(uuidOf(record))) {
            record.isUploading = false;
            stale = true;
        }
    }
    // The archive is rewritten only when a stale mark was found. The closure checks isBusy again
    // for each stored record, because it runs over the archive's records rather than the filtered
    // listing.
    if (stale)
        archive.updateAll([service](CartStatic &r) {
            if (!service->isBusy(uuidOf(r)))
                r.isUploading = false;
        }); // a full disk keeps the marks; the next reading clears them again
    // The whole list is replaced, so rows removed elsewhere do not linger.
    m_dataArray = listed.records;
    if (m_tableView)
        m_tableView->reloadData();
}

void CartCacheViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // Kept while a bulk upload runs, so the next visit shows it going on; otherwise the
    // next visit starts a fresh list.
    if (CartUploadService::shared()->isBulkRunning())
        navigation->setHangViewController(this);
    else if (navigation->hangViewController() == this)
        navigation->setHangViewController(nullptr);
}

int CartCacheViewController::numberOfRowsInSection(TableView *, int) {
    return int(m_dataArray.size());
}

qreal CartCacheViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return CartCacheCell::cellForRowHeight();
}

TableViewCell *CartCacheViewController::cellForRowAtIndexPath(TableView *table,
                                                              const IndexPath &path) {
    auto *cell = static_cast<CartCacheCell *>(table->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(CartCacheCell::kReuseIdentifier)));
    // An out-of-range row returns the dequeued cell without record data.
    if (path.row >= 0 && path.row < m_dataArray.size())
        cell->setCartInfo(m_dataArray.at(path.row));
    addLineforPlainCell(table, cell, path, 0);
    return cell;
}

void CartCacheViewController::didSelectRowAtIndexPath(TableView *table, const IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
    if (path.row < 0 || path.row >= m_dataArray.size())
        return;
    auto *detail = new CartCacheDetailViewController;
    // setCart copies the record into the detail page, so later changes to this list do not reach
    // the open page.
    detail->setCart(m_dataArray.at(path.row));
    // Without a navigation controller the detail page would have no owner, so it is deleted.
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(detail, true);
    else
        delete detail;
}

void CartCacheViewController::commitDeleteForRowAtIndexPath(TableView *table,
                                                            const IndexPath &path) {
    if (path.row < 0 || path.row >= m_dataArray.size())
        return;
    const QString uuid = uuidOf(m_dataArray.at(path.row));
    // The archive is changed first. The row and the table change only when the write succeeded, so
    // a failed write leaves the list matching the archive.
    if (!reportArchiveOutcome(CartCacheArchive().removeByUuid(uuid)))
        return;
    m_dataArray.removeAt(path.row);
    table->deleteRowsAtIndexPaths({path}, TableView::RowAnimation::Left);
}

int CartCacheViewController::rowOfUuid(const QString &uuid) const {
    // An empty uuid never matches, so a signal for a record without a uuid removes no row.
    if (uuid.isEmpty())
        return -1;
    for (int row = 0; row < m_dataArray.size(); ++row)
        if (uuidOf(m_dataArray.at(row)) == uuid)
            return row;
    return -1;
}

void CartCacheViewController::recordUploaded(const QString &uuid) {
    // The service removed it from the archive; the row goes if it is still listed.
    const int row = rowOfUuid(uuid);
    // The row may already be gone, through a swipe delete or a reread of the list.
    if (row < 0)
        return;
    m_dataArray.removeAt(row);
    if (m_tableView)
        m_tableView->deleteRowsAtIndexPaths({IndexPath{0, row}}, TableView::RowAnimation::Fade);
}

void CartCacheViewController::uploadBtnclick(int tag) {
    // With an empty list, both buttons do nothing.
    if (m_dataArray.isEmpty())
        return;
    if (tag == kDeleteAllTag) {
        alertWithCallBackBlock(
            [this](int index) {
                // Only index 1 runs deleteAll; any other index does nothing.
                if (index == 1)
                    deleteAll();
            },
            QStringLiteral("确定要删除全部缓存吗？"), QString(), QStringLiteral("取消"),
            {QStringLiteral("删除")}, this);
        return;
    }
    if (tag == kUploadAllTag) {
        // The bulk starts from the first record of the archive as it is now.
        if (CartUploadService::shared()->startBulkUpload() && m_tableView)
            m_tableView->reloadData();
    }
}

void CartCacheViewController::deleteAll() {
    CartCacheArchive archive;
    // With no archive there is nothing to delete, so no write is attempted.
    if (archive.read(nullptr) == CartCacheArchive::State::Missing)
        return;
    if (!reportArchiveOutcome(archive.removeAll()))
        return;
    // The list is cleared only after removeAll reported a saved archive.
    m_dataArray.clear();
    if (m_tableView)
        m_tableView->reloadData();
}

} // namespace kestrune
