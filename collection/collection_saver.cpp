#include "collection/collection_saver.h"

#include <QDebug>

#include "collection/cart_cache_archive.h"
#include "net/http_request.h"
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

void uploadCollection(const CartStatic &record) {
    HTTPRequest::sheadRequest()->request_CartStatic_WithParams(
        record.toParams(), record.img1,
        [record](const JsonReply &, const std::optional<NetError> &error) {
            if (!error)
                return;
            const bool kept = appendToCache(record);
            showHudTipStr(
                QString::fromUtf8(kept ? kTipUploadFailedCached : kTipUploadFailedNotCached));
        });
}

bool cacheCollection(const CartStatic &record) {
    if (appendToCache(record))
        return true;
    showHudTipStr(saveFailedTip());
    return false;
}

} // namespace kestrune
