/*
 * Holds the data behind the five cascading choices: a fixed person-type list, conversion of
 * document arrays into UserDept items, and DeptCascade. DeptCascade reads each department level's
 * list from a JSON document, keyed by the id chosen one level up. Callers set the document, ask
 * listFor for a level's list and record picks with choose. A pick clears the slots below it, so
 * the lower levels need a fresh choice above before their lists appear.
 */
#include "account/dept_cascade.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrune {

namespace {

const char *const kPersonTypeNames[] = {
    "群众", "巡防员", "企事业单位保（治）安员", "校卫队员", "特保队员", "综管员", "楼管员",
    "辅警", "民警",
};

// The document member of each department level.
const char *const kLevelMembers[kDeptLevels] = {nullptr, "fj", "pcs", "jq", "zrq"};

} // namespace

QList<UserDept> personTypes() {
    QList<UserDept> items;
    // Ids count from 1 in array order, so "群众" gets "1" and "民警" gets "9".
    int id = 1;
    for (const char *name : kPersonTypeNames) {
        UserDept item;
        item.deptId = QString::number(id++);
        item.name = QString::fromUtf8(name);
        items.append(item);
    }
    return items;
}

std::optional<QString> personTypeName(const QString &id) {
    // The list is rebuilt on each call and scanned in order; the first matching id wins.
    for (const UserDept &item : personTypes()) {
        if (item.deptId == id)
            return item.name;
    }
    return std::nullopt;
}

std::optional<QList<UserDept>> orginData(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    QList<UserDept> items;
    for (const QJsonValue &element : value.toArray())
        items.append(UserDept::modelObjectWithDictionary(element.toVariant()));
    return items;
}

QString sendableId(const UserDept &item) {
    return item.idIsText ? item.deptId : QString();
}

QString sendableName(const UserDept &item) {
    return item.nameIsText ? item.name : QString();
}

std::optional<QList<UserDept>> DeptCascade::listFor(int level) const {
    if (level == kPersonType)
        return personTypes();
    // Level 0 returns above, so the null first entry of kLevelMembers is never read here.
    if (level < kSubBureau || level >= kDeptLevels || !m_document.isObject())
        return std::nullopt;
    QString key = QStringLiteral("10");
    if (level > kSubBureau) {
        const std::optional<UserDept> &parent = m_slots[level - 1];
        // Children are listed under text keys, so a numeric id finds none.
        if (!parent || !parent->idIsText)
            return std::nullopt;
        key = parent->deptId;
    }
    // For level 3, say, this reads document["jq"][id of the chosen unit].
    const QJsonValue member = m_document.toObject().value(QLatin1String(kLevelMembers[level]));
    if (!member.isObject())
        return std::nullopt;
    return orginData(member.toObject().value(key));
}

void DeptCascade::choose(int level, const UserDept &item) {
    if (level < 0 || level >= kDeptLevels)
        return;
    m_slots[level] = item;
    // The person type is outside the department tree, so choosing it leaves the department slots
    // as they are.
    if (level == kPersonType)
        return;
    for (int below = level + 1; below < kDeptLevels; ++below)
        m_slots[below].reset();
}

QString DeptCascade::placeholderTitle(int level) {
    switch (level) {
    case kSubBureau:
    // Sub-bureau and unit share one placeholder title.
    case kUnit:
        return QStringLiteral("请选择单位");
    case kPoliceArea:
        return QStringLiteral("请选择警区");
    case kResponsibleArea:
        return QStringLiteral("请选择负责区");
    default:
        return QString();
    }
}

} // namespace kestrune
