/*
 * Arms two single-shot timers and two size checks on a reply, all parented to the reply so they go
 * away with it. Whichever trips first tags the reply with a verdict property and aborts it, and
 * replyGuardVerdict reads that property back. The deadline timer runs once from the start. The
 * silence timer is restarted by every sign of traffic, so it catches a stalled server while the
 * deadline catches a trickling one.
 */
#include "platform/reply_guard.h"

#include <QNetworkReply>
#include <QTimer>
#include <QVariant>

namespace kestrune {

namespace {

const char kVerdictProperty[] = "kestrune.replyVerdict";

void endReply(QNetworkReply *reply, ReplyVerdict verdict) {
    // A reply that has already finished is left alone, so its verdict stays None unless an earlier
    // end set it.
    if (reply->isFinished())
        return;
    // The verdict is stored before the abort so anything reacting to the aborted reply can already
    // read it.
    reply->setProperty(kVerdictProperty, int(verdict));
    reply->abort();
}

} // namespace

void guardReply(QNetworkReply *reply, const ReplyLimits &limits, RequestKind kind) {
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer); // a coarse timer may end it 5 % early
    deadline->setInterval(kind == RequestKind::Upload ? limits.uploadDeadlineMs
                                                      : limits.requestDeadlineMs);
    QObject::connect(deadline, &QTimer::timeout, reply,
                     [reply] { endReply(reply, ReplyVerdict::TimedOut); });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start();

    auto *silence = new QTimer(reply);
    silence->setSingleShot(true);
    silence->setInterval(limits.transferTimeoutMs);
    QObject::connect(silence, &QTimer::timeout, reply,
                     [reply] { endReply(reply, ReplyVerdict::TimedOut); });
    // Upload progress, header arrival and download progress below all count as traffic and restart
    // the silence timer.
    const auto heard = [silence] { silence->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, silence, heard);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, silence, heard);

    const qint64 limit = limits.maxReplyBytes;
    // A declared length over the limit ends the reply before its body arrives.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // With the 4 MiB default (4,194,304 bytes), a declared length of 5,000,000 ends the reply
        // as TooLarge before any body is read.
        if (length.isValid() && length.toLongLong() > limit)
            endReply(reply, ReplyVerdict::TooLarge);
    });
    // Without a declared length (or with a false one) the body is counted as it comes.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, silence, limit](qint64 received, qint64) {
                         // `received` is the running total, so the check holds even when the
                         // declared length was false.
                         if (received > limit)
                             endReply(reply, ReplyVerdict::TooLarge);
                         else
                             silence->start();
                     });
    QObject::connect(reply, &QNetworkReply::finished, silence, &QTimer::stop);
    silence->start();
}

ReplyVerdict replyGuardVerdict(const QNetworkReply *reply) {
    const QVariant verdict = reply->property(kVerdictProperty);
    return verdict.isValid() ? ReplyVerdict(verdict.toInt()) : ReplyVerdict::None;
}

} // namespace kestrune
