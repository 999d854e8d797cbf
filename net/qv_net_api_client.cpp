/*
 * Sends every request through one QNetworkAccessManager owned by the client: GETs, or form posts
 * whose body is a OneShotBody. Each reply is handed to the reply guard as soon as it is created.
 * Every finished handler schedules the reply's deletion, decodes it with decodeServerReply, then
 * judges a decoded reply with handleResponse. The three request paths differ in whether failures
 * are shown and in what reaches the completion. The limits are copied into each request when it
 * starts, so setReplyLimits changes only later requests.
 */
#include "net/qv_net_api_client.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "net/app_settings.h"
#include "net/form_data.h"
#include "net/json_reply_decoder.h"
#include "net/one_shot_body.h"
#include "net/user_feedback.h"

namespace kestrune {

// The base URL is read from the settings once, on the first call, so later settings changes do not
// reach the shared client.
QVNetAPIClient *QVNetAPIClient::sharedJsonClient() {
    // Created once, also when two threads ask at once; lives as long as the process.
    static QVNetAPIClient *const client = new QVNetAPIClient(QUrl(appSettings().baseUrl()));
    return client;
}

// The manager is a child of the client and is deleted with it.
QVNetAPIClient::QVNetAPIClient(const QUrl &baseURL, QObject *parent)
    : QObject(parent), m_baseURL(baseURL), m_manager(new QNetworkAccessManager(this)),
      m_limits(appSettings().replyLimits()) {}

QNetworkReply *QVNetAPIClient::guarded(QNetworkReply *reply, RequestKind kind) const {
    guardReply(reply, m_limits, kind);
    return reply;
}

QNetworkReply *QVNetAPIClient::postForm(const QUrl &url, const FormData &form, RequestKind kind) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType());
    auto *body = new OneShotBody(form.body());
    QNetworkReply *reply = guarded(m_manager->post(request, body), kind);
    // The body must outlive the upload, so it is parented to the reply and freed with it rather
    // than kept local.
    body->setParent(reply);
    return reply;
}

const QStringList &QVNetAPIClient::acceptedContentTypes() {
    static const QStringList types{QStringLiteral("application/json"), QStringLiteral("text/plain"),
                                   QStringLiteral("text/javascript"), QStringLiteral("text/json"),
                                   QStringLiteral("text/html")};
    return types;
}

// JSON requests parse the path tolerantly, so stray characters are escaped; uploads parse it
// strictly. A path starting with '/' replaces the base URL's path.
QUrl QVNetAPIClient::resolve(const QString &path, bool percentEscape) const {
    const QUrl relative =
        percentEscape ? QUrl(path, QUrl::TolerantMode) : QUrl(path, QUrl::StrictMode);
    return m_baseURL.resolved(relative);
}

void QVNetAPIClient::requestJsonDataWithPath(const QString &path, const QVariantMap &params,
                                             int methodType, JsonCompletion completion) {
    // The short form always shows failures to the user.
    requestJsonDataWithPath(path, params, methodType, true, std::move(completion));
}

void QVNetAPIClient::requestJsonDataWithPath(const QString &path, const QVariantMap &params,
                                             int methodType, bool autoShowError,
                                             JsonCompletion completion) {
    if (path.isEmpty() || (methodType != 0 && methodType != 1))
        return;
    QUrl url = resolve(path, true);
    QNetworkReply *reply = nullptr;
    if (methodType == 0) {
        // setQuery replaces any query already in the path, so an empty map leaves such a query
        // untouched.
        if (!params.isEmpty())
            url.setQuery(buildQuery(params));
        reply = guarded(m_manager->get(QNetworkRequest(url)), RequestKind::Small);
    } else {
        reply = postForm(url, FormData(params), RequestKind::Small);
    }
    connect(reply, &QNetworkReply::finished, this,
            [reply, autoShowError, completion = std::move(completion)] {
                // Scheduling deletion first frees the reply on every return path below; it stays
                // usable until control returns to the event loop.
                reply->deleteLater();
                DecodedReply decoded = decodeServerReply(reply, acceptedContentTypes());
                if (decoded.error) {
                    // Transport failures are shown here, and convention failures are shown inside
                    // handleResponse. autoShowError governs both.
                    if (autoShowError)
                        showError(decoded.error);
                    if (completion)
                        completion(std::nullopt, decoded.error);
                    return;
                }
                const std::optional<NetError> error = handleResponse(decoded.reply, autoShowError);
                if (!completion)
                    return;
                // Exactly one of reply and error reaches the completion on this path.
                if (error)
                    completion(std::nullopt, error);
                else
                    completion(decoded.reply, std::nullopt);
            });
}

void QVNetAPIClient::watchProgress(QNetworkReply *reply, ProgressCallback progress) {
    if (!progress)
        return;
    connect(reply, &QNetworkReply::uploadProgress, this,
            [progress = std::move(progress)](qint64 sent, qint64 total) {
                if (total <= 0)
                    return; // unknown total: nothing meaningful to report
                // For example, 512 of 2048 bytes gives 0.25; the clamp keeps the fraction within
                // 0..1.
                const float fraction = static_cast<float>(sent) / static_cast<float>(total);
                progress(qBound(0.0f, fraction, 1.0f));
            });
}

void QVNetAPIClient::uploadImage(const QImage &photo, const QString &path, const QString &name,
                                 const QVariantMap &params, JsonCompletion successBlock,
                                 ProgressCallback progressBlock) {
    if (photo.isNull())
        return;
    const QByteArray jpeg = encodePhotoForUpload(photo, m_encoder);
    FormData form(params);
    form.appendFilePart(name, uploadFileName(), QByteArrayLiteral("image/jpeg"), jpeg);
    // Upload requests get the guard's Upload limits instead of the Small limits that JSON requests
    // use.
    QNetworkReply *reply = postForm(resolve(path, false), form, RequestKind::Upload);
    watchProgress(reply, std::move(progressBlock));
    connect(reply, &QNetworkReply::finished, this, [reply, successBlock = std::move(successBlock)] {
        reply->deleteLater();
        DecodedReply decoded = decodeServerReply(reply, acceptedContentTypes());
        if (decoded.error) {
            if (successBlock)
                successBlock(std::nullopt, decoded.error);
            return;
        }
        // The reply goes along even with a convention error, so the callback must test the error
        // rather than the reply.
        const std::optional<NetError> error = handleResponse(decoded.reply);
        if (successBlock)
            successBlock(decoded.reply, error);
    });
}

void QVNetAPIClient::postUpImagesWithApiName(const QString &apiName, const QVariantMap &params,
                                             const QList<QImage> &images,
                                             const QStringList &imageParams,
                                             JsonCompletion completion) {
    FormData form(params);
    // Computed once, so every photo part in the request carries the same file name.
    const QString fileName =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
        QStringLiteral(".jpg");
    // Stops at the shorter list: three images with two part names upload only the first two.
    for (int i = 0; i < images.size() && i < imageParams.size(); ++i) {
        form.appendFilePart(imageParams.at(i), fileName, QByteArrayLiteral("image/jpeg"),
                            encodePhotoForUpload(images.at(i), m_encoder));
    }
    QNetworkReply *reply = postForm(resolve(apiName, false), form, RequestKind::Upload);
    connect(reply, &QNetworkReply::finished, this, [reply, completion = std::move(completion)] {
        reply->deleteLater();
        DecodedReply decoded = decodeServerReply(reply, acceptedContentTypes());
        if (decoded.error) {
            showError(decoded.error);
            if (completion)
                completion(std::nullopt, decoded.error);
            return;
        }
        // An empty body has already become an error, so only a non-object reply, such as an array,
        // ends here, with no callback and nothing shown.
        if (!decoded.reply || !decoded.reply->isObject())
            return;
        const std::optional<NetError> error = handleResponse(decoded.reply);
        if (!completion)
            return;
        if (error)
            completion(std::nullopt, error);
        else
            completion(decoded.reply, std::nullopt);
    });
}

QByteArray QVNetAPIClient::returnDataWithDictionary(const QVariantMap &dictionary) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The dictionary sits one level down, under "talkData", in QDataStream's encoding at its
    // default version.
    stream << QVariantMap{{QStringLiteral("talkData"), dictionary}};
    return bytes;
}

} // namespace kestrune
