/*
 * Turns a coordinate into an address through one HTTP GET to the geocoder's "reverse" endpoint,
 * and answers through the result signal. reverseGeoCode builds and sends the request, and its
 * finished handler passes the body to parseReply. parseReply decides the error kind and fills the
 * result. Every sent request ends in exactly one emit, with Network when the transfer failed.
 */
#include "collection/reverse_geocoder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "net/app_settings.h"

namespace kestrune {

namespace {

// A coordinate member given as text ("22.54") or as a number; NaN when neither.
double coordinateValue(const QJsonValue &value) {
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().toDouble(&ok);
    return ok ? parsed : qQNaN();
}

} // namespace

ReverseGeocoder::ReverseGeocoder(const QUrl &baseUrl, QObject *parent)
    : QObject(parent),
      m_baseUrl(baseUrl.isEmpty() ? QUrl(appSettings().reverseGeocoderUrl) : baseUrl),
      m_manager(new QNetworkAccessManager(this)) {}

bool ReverseGeocoder::reverseGeoCode(const QGeoCoordinate &coordinate) {
    if (!coordinate.isValid())
        return false;
    QUrl url = m_baseUrl.resolved(QUrl(QStringLiteral("reverse")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("lat"), QString::number(coordinate.latitude(), 'f', 7));
    query.addQueryItem(QStringLiteral("lon"), QString::number(coordinate.longitude(), 'f', 7));
    query.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("zh-CN"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_manager->get(request);
    // Stops an oversized body early; the abort ends the reply with an error, so the handler
    // reports Network.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deferred so the reply stays readable for the rest of this handler.
        reply->deleteLater();
        GeocoderError error = GeocoderError::Network;
        ReverseGeoCodeResult result;
        if (reply->error() == QNetworkReply::NoError)
            result = parseReply(reply->read(kMaxReplyBytes + 1), &error);
        emit onGetReverseGeoCodeResult(result, error);
    });
    return true;
}

ReverseGeoCodeResult ReverseGeocoder::parseReply(const QByteArray &body, GeocoderError *error) {
    ReverseGeoCodeResult result;
    *error = GeocoderError::BadReply;
    if (body.size() > kMaxReplyBytes)
        return result;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return result;
    const QJsonObject object = document.object();
    // Any "error" member means NotFound, whatever else the object holds.
    if (object.contains(QStringLiteral("error"))) {
        *error = GeocoderError::NotFound;
        return result;
    }
    const QJsonValue name = object.value(QStringLiteral("display_name"));
    if (!name.isString() || name.toString().trimmed().isEmpty())
        return result;
    result.address = name.toString().trimmed();
    const QGeoCoordinate location(coordinateValue(object.value(QStringLiteral("lat"))),
                                  coordinateValue(object.value(QStringLiteral("lon"))));
    // A missing or unreadable "lat"/"lon" leaves the location invalid but still counts as success.
    if (location.isValid())
        result.location = location;
    *error = GeocoderError::None;
    return result;
}

} // namespace kestrune
