#pragma once

// The five choices shared by the registration and profile edit screens: the person type
// and the four levels of the department tree (sub-bureau "fj", unit "pcs", police area
// "jq", responsible area "zrq"). Each level's list is looked up in the department document
// under the id chosen one level up; a choice clears the levels below it.

#include <array>
#include <optional>

#include <QJsonValue>
#include <QList>
#include <QString>

#include "ui/user_dept.h"

namespace kestrune {

enum DeptLevel {
    kPersonType = 0,
    kSubBureau = 1,
    kUnit = 2,
    kPoliceArea = 3,
    kResponsibleArea = 4
};
inline constexpr int kDeptLevels = 5;

// The nine person types; an item's id is its position from 1 as text.
QList<UserDept> personTypes();
// The person type's name for its id, none when the id is not on the list.
std::optional<QString> personTypeName(const QString &id);

// One item per element of an array (an element that is not an object gives an empty item);
// none for anything that is not an array.
std::optional<QList<UserDept>> orginData(const QJsonValue &value);

// A department item's id or name as it may be sent: its text, or the empty text when the
// document held null or a non-text value there.
QString sendableId(const UserDept &item);
QString sendableName(const UserDept &item);

class DeptCascade {
public:
    // The document as it arrived; anything but the expected object makes every lookup empty.
    void setDocument(const QJsonValue &document) { m_document = document; }
    const QJsonValue &document() const { return m_document; }

    // The list a button opens: the person types for level 0; for the other levels the
    // document's entry under the id chosen one level up ("10" for the sub-bureaux). None
    // when the document, the member, the key or the slot above is missing or of another kind.
    std::optional<QList<UserDept>> listFor(int level) const;

    // Puts the item into the level's slot and empties the slots below it (also when the
    // same item is chosen again).
    void choose(int level, const UserDept &item);

    const std::optional<UserDept> &slot(int level) const { return m_slots[level]; }
    void setSlot(int level, const std::optional<UserDept> &item) { m_slots[level] = item; }

    // The title of a department button with nothing chosen (empty for the person type).
    static QString placeholderTitle(int level);

private:
    QJsonValue m_document;
    std::array<std::optional<UserDept>, kDeptLevels> m_slots;
};

} // namespace kestrune
