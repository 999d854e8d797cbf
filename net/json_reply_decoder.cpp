/*
 * Classifies a finished reply in a fixed order: a reply-guard verdict (time-out or size limit)
 * first, then whether any HTTP status arrived, then the 200-299 range, then Qt's own error code.
 * Only after all of these pass is the body read, its media type checked against the caller's list,
 * and the body parsed. transportError turns any network-level failure into the user's text and a
 * log line. decodeServerReply wraps decodeJsonReply and turns the one case that sets neither
 * field, an empty body, into an error.
 */
#include "net/json_reply_decoder.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkReply>

#include "net/transport_error_text.h"
#include "platform/reply_guard.h"

namespace kestrune {

// Cuts at the first ';' so parameters such as charset are dropped, then trims and lower-cases:
// "Text/HTML ; charset=gbk" gives "text/html".
QString mediaType(const QByteArray &contentType) {
    const int separator = contentType.indexOf(';');
    const QByteArray type = separator < 0 ? contentType : contentType.left(separator);
    return QString::fromLatin1(type.trimmed()).toLower();
}

namespace {

// The user gets our text; Qt's own description goes to the log, with the address but
// without its query (which may carry form values).
NetError transportError(QNetworkReply *reply) {
    QString text;
    qint64 code = reply->error();
    // A guard verdict outranks Qt's code. A timed-out reply reports TimeoutError whatever code Qt
    // set, while a too-large reply keeps Qt's code with the guard's text.
    switch (replyGuardVerdict(reply)) {
    case ReplyVerdict::TimedOut:
        text = transferTimeoutText();
        code = QNetworkReply::TimeoutError;
        break;
    case ReplyVerdict::TooLarge:
        text = replyTooLargeText();
        break;
    case ReplyVerdict::None:
        // Without a verdict the text comes from Qt's error code, and a reply with neither an error
        // nor a status still gets a readable text.
        text = reply->error() != QNetworkReply::NoError
                   ? transportErrorText(reply->error())
                   : QStringLiteral("请求失败：没有收到服务器的回复");
        break;
    }
    // The query and user info are stripped from the logged address so form values and credentials
    // stay out of the log.
    qWarning().noquote() << "request failed:"
                         << reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) << "-"
                         << reply->errorString() << "-" << text;
    return NetError::transport(QString::fromLatin1(kNetworkErrorDomain), code, text);
}

} // namespace

DecodedReply decodeJsonReply(QNetworkReply *reply, const QStringList &acceptedContentTypes) {
    DecodedReply decoded;
    // Checked before the status, so a reply the guard cut short is reported as a time-out or size
    // failure even when headers had already arrived.
    if (replyGuardVerdict(reply) != ReplyVerdict::None) {
        decoded.error = transportError(reply);
        return decoded;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all: refused connection, unknown host, aborted...
        decoded.error = transportError(reply);
        return decoded;
    }
    const int code = status.toInt();
    // Redirects count as failures too: a 302 gives code 302 in kHttpErrorDomain with the status
    // shown in the text.
    if (code < 200 || code > 299) {
        decoded.error =
            NetError::transport(QString::fromLatin1(kHttpErrorDomain), code,
                                QStringLiteral("请求失败：服务器返回状态 %1").arg(code));
        return decoded;
    }
    // A 2xx status together with a Qt error means the transfer broke off after the headers, so the
    // partial body is not read.
    if (reply->error() != QNetworkReply::NoError) {
        decoded.error = transportError(reply);
        return decoded;
    }

    const QByteArray body = reply->readAll();
    // A body of only whitespace counts as empty and sets neither reply nor error.
    if (body.trimmed().isEmpty())
        return decoded; // no reply, no error: the reply convention decides

    const QString type = mediaType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    // The type is checked only for a non-empty body; a missing header gives an empty type, shown
    // as "(无)" in the message.
    if (!acceptedContentTypes.contains(type)) {
        decoded.error =
            NetError::transport(QString::fromLatin1(kJsonErrorDomain), UnacceptableContentType,
                                QStringLiteral("请求失败：不接受的内容类型 %1")
                                    .arg(type.isEmpty() ? QStringLiteral("(无)") : type));
        return decoded;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Either a parser error or a null document rejects the body with NotJson.
    if (parseError.error != QJsonParseError::NoError || document.isNull()) {
        decoded.error = NetError::transport(QString::fromLatin1(kJsonErrorDomain), NotJson,
                                            QStringLiteral("请求失败：服务器的回复不是 JSON"));
        return decoded;
    }
    // A parsed document here is an object or an array, so the two branches cover every body that
    // reaches this line.
    decoded.reply =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return decoded;
}

// Errors from decodeJsonReply pass through unchanged; only the neither-set case becomes
// EmptyReply.
DecodedReply decodeServerReply(QNetworkReply *reply, const QStringList &acceptedContentTypes) {
    DecodedReply decoded = decodeJsonReply(reply, acceptedContentTypes);
    if (!decoded.error && !decoded.reply)
        decoded.error = NetError::transport(QString::fromLatin1(kJsonErrorDomain), EmptyReply,
                                            QStringLiteral("请求失败：服务器的回复是空的"));
    return decoded;
}

} // namespace kestrune
