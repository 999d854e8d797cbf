#pragma once

// Gives every request an end: a reply that hears nothing for the transfer time-out, or
// whose body grows past the size limit, is aborted as it arrives (never buffered whole),
// and the reason is kept on the reply for whoever reads it (replyGuardVerdict).

#include <QtGlobal>

class QNetworkReply;

namespace kestrune {

// The built-in limits (the application's settings may change them). Replies are small JSON
// documents and images, photos are only ever uploaded: a few megabytes is ample.
inline constexpr int kDefaultTransferTimeoutSeconds = 30;
inline constexpr qint64 kDefaultMaxReplyBytes = 4 * 1024 * 1024;

struct ReplyLimits {
    // Silence (nothing sent or received) that ends a request.
    int transferTimeoutMs = kDefaultTransferTimeoutSeconds * 1000;
    // The largest reply body taken in.
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
};

enum class ReplyVerdict { None, TimedOut, TooLarge };

// Watches the reply until it finishes; the watch is parented to the reply.
void guardReply(QNetworkReply *reply, const ReplyLimits &limits);

// Why the guard ended the reply, if it did.
ReplyVerdict replyGuardVerdict(const QNetworkReply *reply);

} // namespace kestrune
