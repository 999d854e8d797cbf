#pragma once

// The signed-in user's full profile as the member-detail reply sends it: 37 optional text
// fields under the server's upper-case keys. Only in memory; the profile view fetches a
// fresh one each time it shows. It also gives the fourteen fields of the profile update.

#include <optional>

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kestrune {

class MemberInfo {
public:
    // The 37 field names, in the record's order.
    static const QStringList &fieldNames();

    // From the reply's "data": none when it is missing or not an object. Text is taken as it
    // stands, numbers as their decimal text (integers with every digit, never in exponent
    // form), booleans as "true"/"false"; null, arrays, objects and unknown keys are skipped.
    static std::optional<MemberInfo> fromData(const QJsonValue &data);

    // A field's text; none when absent (not the same as the empty text).
    std::optional<QString> value(const QString &field) const;
    // The text, or `fallback` when absent.
    QString text(const QString &field, const QString &fallback = QString()) const;
    void setValue(const QString &field, const std::optional<QString> &text);

    // The fourteen update fields; absent sources give "" ("usertype" gives "1"), and
    // "user_id" is the signed-in user's id from the stored login ("" when none).
    QVariantMap toParams() const;
    // The message that stops an update, or none.
    std::optional<QString> modifyTip() const;

    bool operator==(const MemberInfo &other) const { return m_fields == other.m_fields; }

private:
    QHash<QString, QString> m_fields;
};

// A JSON scalar as text: strings unchanged, integral numbers with every digit and no
// exponent, other numbers in their shortest exact form, booleans as "true"/"false"; none
// for null, arrays, objects and undefined.
std::optional<QString> jsonScalarText(const QJsonValue &value);

} // namespace kestrune
