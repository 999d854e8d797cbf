/*
 * Reads five user fields from a JSON object and writes and reads them on a QDataStream as a keyed
 * QVariantMap. A value that is not an object leaves every field invalid, and so does a null or
 * missing member. Writing skips invalid values, and reading a missing key yields an invalid
 * QVariant, so "none" survives a round trip.
 */
#include "account/user_info.h"

#include <QJsonObject>
#include <QVariantMap>

namespace kestrune {
namespace {

// A member as it stands: text or number; null and missing give none.
QVariant member(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // Null and missing members both become an invalid QVariant, which is the class's meaning of
    // none.
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return value.toVariant();
}

} // namespace

UserInfo::UserInfo(const QJsonValue &dictionary) {
    if (!dictionary.isObject())
        return;
    const QJsonObject object = dictionary.toObject();
    m_userName = member(object, "username");
    m_showName = member(object, "showname");
    m_headImage = member(object, "headImage");
    m_sessionId = member(object, "sessionid");
    m_userId = member(object, "userid");
}

UserInfo UserInfo::modelObjectWithDictionary(const QJsonValue &dictionary) {
    return UserInfo(dictionary);
}

QDataStream &operator<<(QDataStream &out, const UserInfo &info) {
    QVariantMap keyed;
    const auto put = [&keyed](const char *key, const QVariant &value) {
        if (value.isValid())
            keyed.insert(QLatin1String(key), value);
    };
    // The stream uses these camel-case keys, not the reply's lower-case ones; operator>> must read
    // back exactly the same names.
    put("userName", info.m_userName);
    put("showName", info.m_showName);
    put("headImage", info.m_headImage);
    put("sessionId", info.m_sessionId);
    put("userId", info.m_userId);
    return out << keyed;
}

QDataStream &operator>>(QDataStream &in, UserInfo &info) {
    QVariantMap keyed;
    in >> keyed;
    info.m_userName = keyed.value(QStringLiteral("userName"));
    info.m_showName = keyed.value(QStringLiteral("showName"));
    info.m_headImage = keyed.value(QStringLiteral("headImage"));
    info.m_sessionId = keyed.value(QStringLiteral("sessionId"));
    info.m_userId = keyed.value(QStringLiteral("userId"));
    return in;
}

} // namespace kestrune
