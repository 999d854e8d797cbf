/*
 * Builds a UserDept from a decoded dictionary, reading each key as text and recording whether "id"
 * and "name" arrived as strings.
 */
#include "ui/user_dept.h"

#include <QVariantMap>

namespace kestrune {

namespace {

QString textOf(const QVariantMap &map, const QString &key) {
    const QVariant value = map.value(key);
    // Text and numbers come through as their text; lists, objects and null stay empty.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return QString();
    }
}

} // namespace

UserDept UserDept::modelObjectWithDictionary(const QVariant &dictionary) {
    UserDept item;
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return item;
    const QVariantMap map = dictionary.toMap();
    item.deptId = textOf(map, QStringLiteral("id"));
    const QVariant id = map.value(QStringLiteral("id"));
    // A numeric id of 42 gives deptId "42" and idIsText false. A missing id gives an empty deptId,
    // and idIsText stays true.
    item.idIsText = !id.isValid() || id.typeId() == QMetaType::QString;
    item.name = textOf(map, QStringLiteral("name"));
    const QVariant name = map.value(QStringLiteral("name"));
    item.nameIsText = !name.isValid() || name.typeId() == QMetaType::QString;
    item.fullid = textOf(map, QStringLiteral("fullid"));
    return item;
}

} // namespace kestrune
