#include "collection/cart_upload_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include "collection/cart_cache_archive.h"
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

bool CartUploadService::upload(const CartStatic &record) {
    const QString uuid = uuidOf(record);
    // The server client sends nothing for a null photo and would never call back.
    if (uuid.isEmpty() || record.img1.isNull() || m_inFlight.contains(uuid))
        return false;
    if (m_bulkQueue.contains(uuid))
        return false;
    m_inFlight.insert(uuid, 0.f);
    emit uploadStarted(uuid);
    QPointer<CartUploadService> self(this);
    QVNetAPIClient::sharedJsonClient()->uploadImage(
        record.img1, QStringLiteral("CarStatic/createApp.do"), QStringLiteral("img1"),
        record.toParams(),
        [self, uuid](const JsonReply &reply, const std::optional<NetError> &error) {
            if (!self)
                return;
            // A reply that came and failed the reply convention was shown by the client.
            Outcome outcome = Outcome::Accepted;
            if (error)
                outcome = reply ? Outcome::Refused : Outcome::TransportError;
            if (outcome == Outcome::TransportError)
                showError(error);
            self->finish(uuid, outcome);
        },
        [self, uuid](float fraction) {
            if (!self || !self->m_inFlight.contains(uuid))
                return;
            self->m_inFlight[uuid] = fraction;
            emit self->uploadProgress(uuid, fraction);
        });
    return true;
}

void CartUploadService::finish(const QString &uuid, Outcome outcome) {
    m_inFlight.remove(uuid);
    if (outcome == Outcome::Accepted) {
        const CartCacheArchive::Outcome written = CartCacheArchive().removeByUuid(uuid);
        if (!written.saved)
            qWarning().noquote() << "sent record not removed from the cache:" << written.errorText;
        showStatusBarSuccessStr(QStringLiteral("上传成功"));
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

bool CartUploadService::startBulkUpload() {
    if (m_bulkRunning)
        return false;
    const CartCacheArchive::Listing listed = CartCacheArchive().list();
    if (!listed.outcome.movedAsidePath.isEmpty())
        showHudTipStr(CartCacheArchive::unreadableArchiveTip(listed.outcome.movedAsidePath));
    QStringList queue;
    for (const CartStatic &record : listed.records)
        if (!uuidOf(record).isEmpty())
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
