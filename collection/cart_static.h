#pragma once

// One collected vehicle: who collected it, the plate and its colour, where, a note, the
// phone's network readings when the record was made, the time of saving and the photo.
// Every value may be absent (std::nullopt, or a null image), and an absent value stays
// absent through the cache archive.
//
// The network readings come from the phone's modem (ModemManager over D-Bus). On a
// machine without one, "mnc" is absent and "bsss" is 0; nothing fails.

#include <optional>

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kestrune {

class CartStatic {
public:
    // A new record: the signed-in user as maker, the modem's readings, a fresh upper-case
    // UUID, empty plate, colour, address and note texts, empty "lac" and "cid".
    static CartStatic create();

    // The upload form of "CarStatic/createApp.do": sixteen entries. "user_id" is the user
    // signed in now (not the record's maker); absent values travel as ""; "bsss" is an
    // integer, "lon" and "lat" single-precision numbers, "takepictime" the saving time as
    // "yyyy-MM-dd HH:mm:ss" (24-hour clock, local time).
    QVariantMap toParams() const;
    // The same with the given signed-in user id (invalid or null: none).
    QVariantMap toParams(const QVariant &signedInUserId) const;

    // Keyed coding: every present value under its property's name; absent values are left
    // out. fromKeyedMap makes a bare record (no new UUID, no readings) from such a map.
    QVariantMap toKeyedMap() const;
    static CartStatic fromKeyedMap(const QVariantMap &map);

    std::optional<QString> user_id;
    std::optional<QString> carCode;
    std::optional<QString> carColor;
    std::optional<QString> autoCarCode;
    std::optional<QString> autoCarColor;
    std::optional<QString> address;
    std::optional<QString> note;
    std::optional<QString> lac;
    std::optional<QString> cid;
    std::optional<QString> creater;
    std::optional<QString> mnc;
    std::optional<QString> uuid;
    std::optional<float> lon;
    std::optional<qint64> bsss;
    std::optional<float> lat;
    std::optional<QDateTime> time;
    QImage img1; // null: no photo
    bool isUploading = false;
};

// The plate colour names the capture screen offers, the first one the default.
inline constexpr const char *kPlateColourNames[] = {"蓝牌", "黄牌", "黑牌", "白牌"};

} // namespace kestrune
