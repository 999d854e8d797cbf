/*
 * Saves a finished capture to the cache archive, and for upload also hands it to the upload
 * service. Archive problems are reported to the user here, so callers only see whether the record
 * is on disk.
 */
#include "collection/collection_saver.h"

#include <QDebug>

#include "collection/cart_cache_archive.h"
#include "collection/cart_upload_service.h"
#include "net/user_feedback.h"
#include "platform/safe_file_writer.h"

namespace kestrune {

namespace {

// Appends and reports what the user must know; true when the record is in the archive.
bool appendToCache(const CartStatic &record) {
    const CartCacheArchive::Outcome outcome = CartCacheArchive().append(record);
    if (!outcome.movedAsidePath.isEmpty())
        showHudTipStr(CartCacheArchive::unreadableArchiveTip(outcome.movedAsidePath));
    if (!outcome.saved)
        qWarning().noquote() << "vehicle cache not written:" << outcome.errorText;
    return outcome.saved;
}

} // namespace

// A copy marked as uploading is archived first. If the service does not accept the upload, that
// entry's flag is cleared by uuid; a record without a uuid matches the empty string. The function
// returns true once the record is archived, whatever the upload does.
bool uploadCollection(const CartStatic &record) {
    CartStatic marked = record;
    marked.isUploading = true;
    if (!appendToCache(marked)) {
        showHudTipStr(QString::fromUtf8(kTipNotKeptNotSent));
        return false;
    }
    if (!CartUploadService::shared()->upload(record, CartUploadService::Feedback::StatusBar))
        CartCacheArchive().updateByUuid(record.uuid.value_or(QString()),
                                        [](CartStatic &r) { r.isUploading = false; });
    return true;
}

// Caches the record unmarked, and shows the save-failed tip when the archive did not take it.
bool cacheCollection(const CartStatic &record) {
    if (appendToCache(record))
        return true;
    showHudTipStr(saveFailedTip());
    return false;
}

} // namespace kestrune
