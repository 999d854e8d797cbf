#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QUrl>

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

private:
    explicit WebImageLoader(QObject *parent = nullptr);
    QNetworkAccessManager *m_network;
};

} // namespace kestrune
