/*
 * Fetches images over HTTP or HTTPS through one network manager with a disk cache, and hands each
 * result to a callback, dropping it when the caller's context object has been destroyed.
 */
#include "platform/web_image_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

#include "platform/reply_guard.h"

namespace kestrune {

WebImageLoader &WebImageLoader::shared() {
    // Made on the first call and parented to the application object, which deletes it.
    static WebImageLoader *loader = new WebImageLoader(QCoreApplication::instance());
    return *loader;
}

WebImageLoader::WebImageLoader(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    auto *cache = new QNetworkDiskCache(m_network);
    cache->setCacheDirectory(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                 .filePath(QStringLiteral("web-images")));
    m_network->setCache(cache);
}

void WebImageLoader::loadImage(const QUrl &url, QObject *context,
                               std::function<void(const QImage &)> done) {
    QPointer<QObject> guard(context);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // A refused address also answers through the event loop, so done does not run inside
        // loadImage.
        QMetaObject::invokeMethod(
            this,
            [guard, done] {
                if (guard)
                    done(QImage());
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // A cached copy is used when there is one; otherwise the network is used.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = m_network->get(request);
    guardReply(reply, m_limits);
    connect(reply, &QNetworkReply::finished, this, [reply, guard, done] {
        reply->deleteLater();
        if (!guard)
            return;
        QImage image;
        // A failed request, or data that does not decode as an image, leaves the image null and
        // still calls done.
        if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
        done(image);
    });
}

} // namespace kestrune
