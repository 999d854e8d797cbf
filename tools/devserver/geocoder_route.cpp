/*
 * Registers a reverse-geocoding endpoint that checks lat and lon from the query string and builds
 * a made-up address from them. coordinate parses and range-checks one value. The handler mixes
 * both into a cell number, which picks the street and the house number, so the result is
 * repeatable.
 */
#include "tools/devserver/geocoder_route.h"

#include <cmath>

#include <QJsonObject>

#include "tools/devserver/dev_http_server.h"

namespace kestrune::devserver {

namespace {

const char *const kStreets[] = {"深南大道", "福华三路", "金田路", "益田路", "彩田路", "新洲路"};

// ok ends up false when the item is missing, non-numeric, infinite, NaN or beyond ±limit. The
// parsed value is returned either way.
double coordinate(const Request &request, const char *name, double limit, bool *ok) {
    const double value = request.query.queryItemValue(QString::fromLatin1(name)).toDouble(ok);
    *ok = *ok && std::isfinite(value) && std::fabs(value) <= limit;
    return value;
}

} // namespace

void registerGeocoderRoute(DevHttpServer &server) {
    server.route("GET", QStringLiteral("/geocoder/reverse"), [](const Request &request) {
        bool latOk = false;
        bool lonOk = false;
        const double lat = coordinate(request, "lat", 90, &latOk);
        const double lon = coordinate(request, "lon", 180, &lonOk);
        if (!latOk || !lonOk)
            return Reply::json(QJsonObject{{"error", "Unable to geocode"}}, 400);
        // The same position always gets the same made-up address.
        const auto cell = quint64(std::llround(std::fabs(lat) * 1e4) * 7 +
                                  std::llround(std::fabs(lon) * 1e4) * 13);
        const QString street = QString::fromUtf8(kStreets[cell % std::size(kStreets)]);
        const QString number = QStringLiteral("%1号").arg(cell % 300 + 1);
        const QString display =
            QStringLiteral("%1%2, 福田区, 深圳市, 广东省, 中国").arg(number, street);
        QJsonObject address{{"house_number", number},
                            {"road", street},
                            {"city_district", QStringLiteral("福田区")},
                            {"city", QStringLiteral("深圳市")},
                            {"state", QStringLiteral("广东省")},
                            {"country", QStringLiteral("中国")},
                            {"country_code", "cn"}};
        // lat and lon are echoed back as strings with seven decimals, not as numbers.
        return Reply::json(QJsonObject{{"display_name", display},
                                       {"lat", QString::number(lat, 'f', 7)},
                                       {"lon", QString::number(lon, 'f', 7)},
                                       {"address", address}});
    });
}

} // namespace kestrune::devserver
