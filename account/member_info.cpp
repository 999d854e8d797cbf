/*
 * Turns the member-detail JSON into a map of text per field name, limited to the fixed list, and
 * turns it back into the parameters for a profile update. fromData walks the field list and keeps
 * only scalar values, converted by jsonScalarText. setValue ignores names outside the list, so the
 * map never holds other keys. toParams walks the update table, falling back per entry, and takes
 * the user id from the stored login.
 */
#include "account/member_info.h"

#include <cmath>

#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include "account/login.h"

namespace kestrune {

namespace {

// Update field -> record field; "user_id" comes from the stored login instead.
struct UpdateField {
    // The key in the update parameters.
    const char *param;
    const char *field; // null: the signed-in user's id
    // Used only when the source value is absent; a present empty text is kept as it is.
    const char *fallback;
};

// QVariantMap sorts by key, so this table's order does not carry into the parameters.
const UpdateField kUpdateFields[] = {
    {"telNumber", "TEL_NUMBER", ""},
    {"sex", "SEX", ""},
    {"showname", "SHOWNAME", ""},
    {"cardId", "CARD_ID", ""},
    {"bankcardNo", "BANKCARD_NO", ""},
    {"usertype", "USERTYPE", "1"},
    {"fj", "FJ", ""},
    {"pcs", "PCS", ""},
    {"jq", "JQ", ""},
    {"zrq", "ZRQ", ""},
    {"tuijianren", "TUIJIANREN", ""},
    {"user_id", nullptr, ""},
    {"id", "ID", ""},
    {"bankName", "BANK_NAME", ""},
};

// 2^63: doubles at or above it no longer fit a 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

} // namespace

std::optional<QString> jsonScalarText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // The parser keeps integers that fit 64 bits exactly; read them as integers.
        const QVariant exact = value.toVariant();
        // An integer that fits 64 bits, such as 12345678901234567, is printed exactly from its
        // integer form, so the double conversion cannot round it.
        if (exact.typeId() == QMetaType::LongLong)
            return QString::number(exact.toLongLong());
        const double number = value.toDouble();
        // Whole doubles print without a fraction: 3.0 gives "3". At or above 2^63 they print in
        // fixed form, so 1e20 gives "100000000000000000000".
        if (std::isfinite(number) && std::trunc(number) == number) {
            if (std::fabs(number) < kInt64Limit)
                return QString::number(static_cast<qint64>(number));
            return QString::number(number, 'f', 0);
        }
        // Other numbers use the shortest text that reads back to the same double: 0.1 gives "0.1".
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return std::nullopt;
    }
}

const QStringList &MemberInfo::fieldNames() {
    static const QStringList names = {
        "SEX",
        "APP_VERSION",
        "TEL_NUMBER",
        "SHOWNAME",
        "DEPTFULLID",
        "GPS_TIME",
        "POSITION_NAME",
        "IMEI",
        "PASSWORD",
        "USERNAME",
        "CREATED_TIME",
        "CARD_ID",
        "UPDATED_TIME",
        "STATUS",
        "ID",
        "BAIDU_CHANNELID",
        "UPDATED_BY",
        "IMAGEURL",
        "BAIDU_USERID",
        "DEP_CODE",
        "MJJH",
        "USER_JOB",
        "TUIJIANREN",
        "BANK_NAME",
        "BANKCARD_NO",
        "FJ",
        "FJNAME",
        "PCS",
        "PCSNAME",
        "USERTYPENAME",
        "USERTYPE",
        "JQ",
        "JQNAME",
        "ZRQNAME",
        "ZRQ",
        "DEPTNAME",
        "UP_TIME",
    };
    return names;
}

std::optional<MemberInfo> MemberInfo::fromData(const QJsonValue &data) {
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject object = data.toObject();
    MemberInfo info;
    // Keys outside the list are ignored, and a null, array or object leaves its field absent.
    for (const QString &field : fieldNames()) {
        if (const std::optional<QString> text = jsonScalarText(object.value(field)))
            info.m_fields.insert(field, *text);
    }
    return info;
}

std::optional<QString> MemberInfo::value(const QString &field) const {
    const auto it = m_fields.constFind(field);
    if (it == m_fields.constEnd())
        return std::nullopt;
    return *it;
}

QString MemberInfo::text(const QString &field, const QString &fallback) const {
    return value(field).value_or(fallback);
}

void MemberInfo::setValue(const QString &field, const std::optional<QString> &text) {
    // Unknown names are ignored, which keeps the map within fieldNames.
    if (!fieldNames().contains(field))
        return;
    if (text)
        m_fields.insert(field, *text);
    else
        m_fields.remove(field);
}

QVariantMap MemberInfo::toParams() const {
    QVariantMap params;
    for (const UpdateField &entry : kUpdateFields) {
        const QString fallback = QString::fromLatin1(entry.fallback);
        QString text;
        if (entry.field) {
            text = this->text(QString::fromLatin1(entry.field), fallback);
        } else {
            // This reads the stored login again on each call. An id of 42 gives "42", while an
            // invalid id becomes JSON null and falls back to "".
            const QVariant userId = Login::getUserInfo().userId();
            text = jsonScalarText(QJsonValue::fromVariant(userId)).value_or(fallback);
        }
        params.insert(QString::fromLatin1(entry.param), text);
    }
    return params;
}

std::optional<QString> MemberInfo::modifyTip() const {
    return std::nullopt;
}

} // namespace kestrune
