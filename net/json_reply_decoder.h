#pragma once

// Turns a finished HTTP reply into a decoded JSON value or a transport error: a status
// outside 200-299, a content type outside the accepted list (compared by media type only)
// or a body that is not JSON is a transport error; an empty body decodes to no reply.

#include <optional>

#include <QStringList>

#include "net/net_error.h"
#include "net/reply_convention.h"

class QNetworkReply;

namespace kestrune {

struct DecodedReply {
    JsonReply reply;
    std::optional<NetError> error;
};

// The domains of transport errors.
inline constexpr const char *kNetworkErrorDomain = "QNetworkReply";
inline constexpr const char *kHttpErrorDomain = "kestrune.http";
inline constexpr const char *kJsonErrorDomain = "kestrune.json";

// Codes of the decoder's own errors in kJsonErrorDomain.
enum JsonDecodeError : qint64 { UnacceptableContentType = 1, NotJson = 2, EmptyReply = 3 };

DecodedReply decodeJsonReply(QNetworkReply *reply, const QStringList &acceptedContentTypes);

// The server client's requests expect an answer: an empty body is a failure the user is
// told of ("请求失败：服务器的回复是空的"), like a body that is not JSON.
DecodedReply decodeServerReply(QNetworkReply *reply, const QStringList &acceptedContentTypes);

// The media type of a Content-Type header value: "application/json; charset=utf-8" gives
// "application/json".
QString mediaType(const QByteArray &contentType);

} // namespace kestrune
