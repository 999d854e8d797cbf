/*
 * Builds, serialises and restores CartStatic records. create fills a new record from the signed-in
 * user, the modem readings and a fresh UUID. toParams flattens a record into the upload form,
 * sending absent values as empty strings. toKeyedMap and fromKeyedMap convert to and from a map
 * holding only the present values. For the twelve text fields, both directions walk the same
 * kTextProperties table, so their keys always match.
 */
#include "collection/cart_static.h"

#include <QLocale>
#include <QUuid>

#include "account/login.h"
#include "collection/cellular_info.h"

namespace kestrune {

namespace {

QString userIdText(const QVariant &userId) {
    // An invalid or null variant gives a null QString instead of whatever toString would make of
    // it.
    if (!userId.isValid() || userId.isNull())
        return QString();
    return userId.toString();
}

QString textOrEmpty(const std::optional<QString> &value) {
    // An absent value becomes an explicit empty string, so every form entry carries text.
    return value.value_or(QStringLiteral(""));
}

// The text properties, by name, in the record's order.
struct TextProperty {
    const char *key;
    std::optional<QString> CartStatic::*member;
};
// Adding a text field to keyed coding needs one entry here. toParams lists its fields separately
// and needs its own line.
const TextProperty kTextProperties[] = {
    {"user_id", &CartStatic::user_id},
    {"carCode", &CartStatic::carCode},
    {"carColor", &CartStatic::carColor},
    {"autoCarCode", &CartStatic::autoCarCode},
    {"autoCarColor", &CartStatic::autoCarColor},
    {"address", &CartStatic::address},
    {"note", &CartStatic::note},
    {"lac", &CartStatic::lac},
    {"cid", &CartStatic::cid},
    {"creater", &CartStatic::creater},
    {"mnc", &CartStatic::mnc},
    {"uuid", &CartStatic::uuid},
};

} // namespace

CartStatic CartStatic::create() {
    CartStatic record;
    const CellularReading cellular = readCellularInfo();
    record.bsss = cellular.signalStrength;
    // The same maker text fills both user_id and creater.
    const QString maker = userIdText(Login::getUserInfo().userId());
    record.user_id = maker;
    record.creater = maker;
    record.mnc = cellular.mnc;
    record.cid = QStringLiteral("");
    record.lac = QStringLiteral("");
    // The UUID has no braces and is upper-cased, giving five groups of upper-case hex digits
    // joined by hyphens.
    record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // These fields are set to "" rather than left absent, so keyed coding stores them and
    // fromKeyedMap restores them as present empty strings.
    for (std::optional<QString> CartStatic::*member :
         {&CartStatic::carCode, &CartStatic::carColor, &CartStatic::autoCarCode,
          &CartStatic::autoCarColor, &CartStatic::address, &CartStatic::note})
        record.*member = QStringLiteral("");
    return record;
}

QVariantMap CartStatic::toParams() const {
    return toParams(Login::getUserInfo().userId());
}

QVariantMap CartStatic::toParams(const QVariant &signedInUserId) const {
    QVariantMap form;
    // user_id comes from the given signed-in user, not from the record's own user_id.
    form.insert(QStringLiteral("user_id"), userIdText(signedInUserId));
    form.insert(QStringLiteral("carCode"), textOrEmpty(carCode));
    form.insert(QStringLiteral("carColor"), textOrEmpty(carColor));
    form.insert(QStringLiteral("autoCarCode"), textOrEmpty(autoCarCode));
    form.insert(QStringLiteral("autoCarColor"), textOrEmpty(autoCarColor));
    form.insert(QStringLiteral("address"), textOrEmpty(address));
    form.insert(QStringLiteral("note"), textOrEmpty(note));
    form.insert(QStringLiteral("mnc"), textOrEmpty(mnc));
    form.insert(QStringLiteral("lac"), textOrEmpty(lac));
    form.insert(QStringLiteral("cid"), textOrEmpty(cid));
    // A present bsss is sent as an integer variant; an absent one is sent as "".
    form.insert(QStringLiteral("bsss"), bsss ? QVariant(*bsss) : QVariant(QStringLiteral("")));
    form.insert(QStringLiteral("creater"), textOrEmpty(creater));
    form.insert(QStringLiteral("uuid"), textOrEmpty(uuid));
    form.insert(QStringLiteral("lon"), lon ? QVariant(*lon) : QVariant(QStringLiteral("")));
    form.insert(QStringLiteral("lat"), lat ? QVariant(*lat) : QVariant(QStringLiteral("")));
    // A saved record always has its time; an unsaved one sends "" rather than a made-up time.
    const QString taken =
        time ? QLocale(QStringLiteral("zh_CN"))
                   .toString(time->toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
             : QStringLiteral("");
    form.insert(QStringLiteral("takepictime"), taken);
    return form;
}

QVariantMap CartStatic::toKeyedMap() const {
    QVariantMap map;
    for (const TextProperty &property : kTextProperties) {
        // Only present values are written, including present empty strings.
        if (const std::optional<QString> &value = this->*property.member)
            map.insert(QString::fromLatin1(property.key), *value);
    }
    if (lon)
        map.insert(QStringLiteral("lon"), *lon);
    if (bsss)
        map.insert(QStringLiteral("bsss"), *bsss);
    if (lat)
        map.insert(QStringLiteral("lat"), *lat);
    if (time)
        map.insert(QStringLiteral("time"), *time);
    if (!img1.isNull())
        map.insert(QStringLiteral("img1"), img1);
    // isUploading is always written, as 1 or 0.
    map.insert(QStringLiteral("isUploading"), isUploading ? 1 : 0);
    return map;
}

CartStatic CartStatic::fromKeyedMap(const QVariantMap &map) {
    CartStatic record;
    for (const TextProperty &property : kTextProperties) {
        const auto it = map.constFind(QString::fromLatin1(property.key));
        if (it != map.constEnd())
            record.*property.member = it->toString();
    }
    if (map.contains(QStringLiteral("lon")))
        record.lon = map.value(QStringLiteral("lon")).toFloat();
    if (map.contains(QStringLiteral("bsss")))
        record.bsss = map.value(QStringLiteral("bsss")).toLongLong();
    if (map.contains(QStringLiteral("lat")))
        record.lat = map.value(QStringLiteral("lat")).toFloat();
    const QDateTime time = map.value(QStringLiteral("time")).toDateTime();
    // A missing or invalid time leaves the field absent.
    if (time.isValid())
        record.time = time;
    // A missing "img1" key yields a default, null QImage, meaning no photo.
    record.img1 = map.value(QStringLiteral("img1")).value<QImage>();
    // A missing key reads as 0, so the record is not marked as being sent.
    record.isUploading = map.value(QStringLiteral("isUploading")).toInt() != 0;
    return record;
}

} // namespace kestrune
