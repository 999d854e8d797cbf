#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QUrl>

#include "platform/reply_guard.h"

class QNetworkAccessManager;

namespace kestrune {

// Loads images from web addresses through a disk cache in the caches directory, so an
// advert image is fetched once. Results arrive on the main thread; a load whose context
// object has gone delivers nothing.
class WebImageLoader : public QObject {
    Q_OBJECT
public:
    static WebImageLoader &shared();

    // Calls done with the image, or a null image when the address cannot be loaded.
    void loadImage(const QUrl &url, QObject *context, std::function<void(const QImage &)> done);

    QNetworkAccessManager *network() const { return m_network; }

    // The time-out and size limit of loads started from now on (the built-in ones until the
    // application gives its settings').
    void setReplyLimits(const ReplyLimits &limits) { m_limits = limits; }

private:
    explicit WebImageLoader(QObject *parent = nullptr);
    QNetworkAccessManager *m_network;
    ReplyLimits m_limits;
};

} // namespace kestrune
