#pragma once

// Gives every request an end: a reply that hears nothing for the transfer time-out, that
// is still not finished at its whole-request deadline (a server that drips a byte now and
// then never lets the silence limit strike), or whose body grows past the size limit, is
// aborted as it arrives (never buffered whole), and the reason is kept on the reply for
// whoever reads it (replyGuardVerdict).

#include <QtGlobal>

class QNetworkReply;

namespace kestrune {

// The built-in limits (the application's settings may change them). Replies are small JSON
// documents and images, photos are only ever uploaded: a few megabytes is ample.
inline constexpr int kDefaultTransferTimeoutSeconds = 30;
inline constexpr qint64 kDefaultMaxReplyBytes = 4 * 1024 * 1024;
// Whole-request deadlines: a photo of up to a megabyte over a slow mobile link (about
// 100 kbit/s) needs some 80 seconds; every other request is a few kilobytes.
inline constexpr int kDefaultUploadDeadlineSeconds = 120;
inline constexpr int kDefaultRequestDeadlineSeconds = 45;

struct ReplyLimits {
    // Silence (nothing sent or received) that ends a request.
    int transferTimeoutMs = kDefaultTransferTimeoutSeconds * 1000;
    // The largest reply body taken in.
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    // The longest a request may take from start to end, however steadily it trickles.
    int requestDeadlineMs = kDefaultRequestDeadlineSeconds * 1000;
    // The same for a photo upload.
    int uploadDeadlineMs = kDefaultUploadDeadlineSeconds * 1000;
};

enum class RequestKind { Small, Upload };

enum class ReplyVerdict { None, TimedOut, TooLarge };

// Watches the reply until it finishes; the watch is parented to the reply. The kind
// chooses the whole-request deadline.
void guardReply(QNetworkReply *reply, const ReplyLimits &limits,
                RequestKind kind = RequestKind::Small);

// Why the guard ended the reply, if it did.
ReplyVerdict replyGuardVerdict(const QNetworkReply *reply);

} // namespace kestrune
