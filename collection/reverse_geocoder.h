#pragma once

// Our client of a reverse geocoder that speaks the common "reverse" query:
// GET <base>reverse?format=jsonv2&lat=..&lon=..&accept-language=zh-CN, answered with a
// JSON object carrying "display_name", "lat" and "lon" (texts or numbers), or "error".
// The base URL is the geocoder setting. Answers arrive on the main thread.

#include <QGeoCoordinate>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace kestrune {

struct ReverseGeoCodeResult {
    QString address;         // empty when none
    QGeoCoordinate location; // the answer's position, invalid when it gave none
};

enum class GeocoderError { None = 0, Network = 1, NotFound = 2, BadReply = 3 };

class ReverseGeocoder : public QObject {
    Q_OBJECT
public:
    // baseUrl empty: the geocoder setting.
    explicit ReverseGeocoder(const QUrl &baseUrl = QUrl(), QObject *parent = nullptr);

    // Sends the lookup; false (nothing sent) for an invalid coordinate.
    bool reverseGeoCode(const QGeoCoordinate &coordinate);

    // The answer of a reply body (also for tests).
    static ReverseGeoCodeResult parseReply(const QByteArray &body, GeocoderError *error);

    static constexpr qint64 kMaxReplyBytes = 256 * 1024;

signals:
    void onGetReverseGeoCodeResult(const kestrune::ReverseGeoCodeResult &result,
                                   kestrune::GeocoderError error);

private:
    QUrl m_baseUrl;
    QNetworkAccessManager *m_manager;
};

} // namespace kestrune
