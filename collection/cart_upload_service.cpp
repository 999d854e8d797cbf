#include "collection/cart_upload_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include "collection/cart_cache_archive.h"
#include "net/http_request.h"
#include "net/qv_net_api_client.h"
#include "net/user_feedback.h"

namespace kestrune {

namespace {

QString uuidOf(const CartStatic &record) {
    return record.uuid.value_or(QString());
}

} // namespace

CartUploadService *CartUploadService::shared() {
    static QPointer<CartUploadService> service;
    if (!service)
        service = new CartUploadService(QCoreApplication::instance());
    return service;
}

CartUploadService::CartUploadService(QObject *parent) : QObject(parent) {}

bool CartUploadService::isBusy(const QString &uuid) const {
    return m_inFlight.contains(uuid) || m_bulkQueue.contains(uuid) || m_bulkCurrent == uuid;
}

bool CartUploadService::upload(const CartStatic &record, Feedback feedback) {
    const QString uuid = uuidOf(record);
    // The server client sends nothing for a null photo and would never call back.
    if (uuid.isEmpty() || record.img1.isNull() || m_inFlight.contains(uuid) || isSent(uuid))
        return false;
    if (m_bulkQueue.contains(uuid))
        return false;
    m_inFlight.insert(uuid, 0.f);
    emit uploadStarted(uuid);
    QPointer<CartUploadService> self(this);
    JsonCompletion done = [self, uuid, feedback](const JsonReply &reply,
                                                 const std::optional<NetError> &error) {
        if (!self)
            return;
        // A reply that came and failed the reply convention was shown by the client.
        Outcome outcome = Outcome::Accepted;
        if (error)
            outcome = reply ? Outcome::Refused : Outcome::TransportError;
        if (outcome == Outcome::TransportError)
            showError(error);
        self->finish(uuid, outcome, feedback);
    };
    ProgressCallback progress = [self, uuid](float fraction) {
        if (!self || !self->m_inFlight.contains(uuid))
            return;
        self->m_inFlight[uuid] = fraction;
        emit self->uploadProgress(uuid, fraction);
    };
    if (feedback == Feedback::StatusBar) {
        HTTPRequest::sheadRequest()->request_CartStatic_WithParams(
            record.toParams(), record.img1, std::move(done), std::move(progress));
    } else {
        QVNetAPIClient::sharedJsonClient()->uploadImage(
            record.img1, QStringLiteral("CarStatic/createApp.do"), QStringLiteral("img1"),
            record.toParams(), std::move(done), std::move(progress));
    }
    return true;
}

void CartUploadService::finish(const QString &uuid, Outcome outcome, Feedback feedback) {
    m_inFlight.remove(uuid);
    if (outcome == Outcome::Accepted) {
        const CartCacheArchive::Outcome written = CartCacheArchive().removeByUuid(uuid);
        if (!written.saved) {
            // Never sent again: the server has it. Dropped from the archive when it can be.
            m_sentNotRemoved.insert(uuid);
            qWarning().noquote() << "sent record not removed from the cache:" << written.errorText;
        }
        if (feedback == Feedback::Row) // the catalogue's banner says so itself
            showStatusBarSuccessStr(QStringLiteral("上传成功"));
    } else if (feedback == Feedback::StatusBar) {
        // Not sent: no longer marked, so the cache list offers it for upload at once. Should
        // the mark stay (a full disk), the list still shows the record as not sent.
        CartCacheArchive().updateByUuid(uuid, [](CartStatic &r) { r.isUploading = false; });
        showHudTipStr(QString::fromUtf8(kTipUploadFailedKept));
    }
    emit uploadFinished(uuid, outcome);
    if (!m_bulkRunning || uuid != m_bulkCurrent)
        return;
    m_bulkCurrent.clear();
    if (outcome == Outcome::TransportError)
        endBulk();
    else
        sendNextOfBulk();
}

void CartUploadService::removeSentRecords() {
    for (const QString &uuid : QSet<QString>(m_sentNotRemoved))
        if (CartCacheArchive().removeByUuid(uuid).saved)
            m_sentNotRemoved.remove(uuid);
}

bool CartUploadService::startBulkUpload() {
    if (m_bulkRunning)
        return false;
    const CartCacheArchive::Listing listed = CartCacheArchive().list();
    if (!listed.outcome.movedAsidePath.isEmpty())
        showHudTipStr(CartCacheArchive::unreadableArchiveTip(listed.outcome.movedAsidePath));
    QStringList queue;
    for (const CartStatic &record : listed.records)
        if (!uuidOf(record).isEmpty() && !isSent(uuidOf(record)))
            queue.append(uuidOf(record));
    if (queue.isEmpty())
        return false;
    m_bulkQueue = queue;
    m_bulkRunning = true;
    emit bulkRunningChanged(true);
    sendNextOfBulk();
    return true;
}

void CartUploadService::sendNextOfBulk() {
    while (!m_bulkQueue.isEmpty()) {
        const QString uuid = m_bulkQueue.takeFirst();
        if (m_inFlight.contains(uuid))
            continue; // a single upload of it runs already
        // The record as it is in the archive now; one deleted meanwhile is passed over.
        QList<CartStatic> records;
        CartCacheArchive().read(&records);
        const auto found = std::find_if(records.cbegin(), records.cend(),
                                        [&](const CartStatic &r) { return uuidOf(r) == uuid; });
        if (found == records.cend())
            continue;
        m_bulkCurrent = uuid;
        if (upload(*found))
            return;
        m_bulkCurrent.clear();
    }
    endBulk();
}

void CartUploadService::endBulk() {
    m_bulkQueue.clear();
    m_bulkCurrent.clear();
    if (!m_bulkRunning)
        return;
    m_bulkRunning = false;
    emit bulkRunningChanged(false);
}

} // namespace kestrune
