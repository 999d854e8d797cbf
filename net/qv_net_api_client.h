#pragma once

// The one server client: a base URL, JSON requests (GET, or a multipart form-data POST of
// text parts) and a multipart upload of one JPEG photo with text fields and progress.
// Every reply passes the reply convention before the caller sees it; callbacks run on
// the main thread. Every request ends: one that hears nothing for the transfer time-out,
// that outlasts its whole-request deadline, or whose reply grows past the size limit,
// fails with a transport error. A POST is sent once per call: when the connection closes
// before the reply, the request fails instead of being sent again behind the caller's back. Screens
// never cancel requests: a callback may outlive the screen that asked, so screens guard themselves
// (QPointer).

#include <functional>
#include <optional>

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "net/form_data.h"
#include "net/net_error.h"
#include "net/photo_encoding.h"
#include "net/reply_convention.h"
#include "platform/reply_guard.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace kestrune {

// (reply, error): for JSON requests exactly one is present; for uploads both may be.
using JsonCompletion =
    std::function<void(const JsonReply &reply, const std::optional<NetError> &error)>;
using ProgressCallback = std::function<void(float fraction)>;

class QVNetAPIClient : public QObject {
    Q_OBJECT
public:
    // The process-wide client with the base URL of the application settings.
    static QVNetAPIClient *sharedJsonClient();

    // Used by sharedJsonClient; tests may make their own against another server.
    explicit QVNetAPIClient(const QUrl &baseURL, QObject *parent = nullptr);

    QUrl baseURL() const { return m_baseURL; }

    // The transfer time-out and reply size limit of requests sent from now on (the
    // application settings' by default).
    void setReplyLimits(const ReplyLimits &limits) { m_limits = limits; }
    ReplyLimits replyLimits() const { return m_limits; }

    // The reply content types that decode as JSON.
    static const QStringList &acceptedContentTypes();

    void requestJsonDataWithPath(const QString &path, const QVariantMap &params, int methodType,
                                 JsonCompletion completion);
    // methodType 0: GET with the parameters in the query; 1: multipart form-data POST; an
    // empty path or another method type sends nothing and never calls back.
    void requestJsonDataWithPath(const QString &path, const QVariantMap &params, int methodType,
                                 bool autoShowError, JsonCompletion completion);

    // A null photo sends nothing and never calls back. The success callback receives the
    // reply whenever one decoded, with the reply convention's error; callers judge success
    // by the error alone. Transport failures are not shown.
    void uploadImage(const QImage &photo, const QString &path, const QString &name,
                     const QVariantMap &params, JsonCompletion successBlock,
                     ProgressCallback progressBlock = nullptr);

    // Several photos at once, each named "yyyyMMddHHmmss.jpg" under the part name at the
    // same index; calls back only with an object reply (judged, shown) or a transport error.
    void postUpImagesWithApiName(const QString &apiName, const QVariantMap &params,
                                 const QList<QImage> &images, const QStringList &imageParams,
                                 JsonCompletion completion);

    // A keyed archive (QDataStream of a map) holding the dictionary under "talkData".
    static QByteArray returnDataWithDictionary(const QVariantMap &dictionary);

    // The encoder used for uploads (tests swap it to control the encoded size).
    void setJpegEncoder(JpegEncoder encoder) { m_encoder = std::move(encoder); }

private:
    QUrl resolve(const QString &path, bool percentEscape) const;
    void watchProgress(QNetworkReply *reply, ProgressCallback progress);
    QNetworkReply *guarded(QNetworkReply *reply, RequestKind kind) const;
    // A multipart POST whose body is sent once: never again by the HTTP layer itself.
    QNetworkReply *postForm(const QUrl &url, const FormData &form, RequestKind kind);

    QUrl m_baseURL;
    QNetworkAccessManager *m_manager;
    JpegEncoder m_encoder = encodeJpeg;
    ReplyLimits m_limits;
};

} // namespace kestrune
