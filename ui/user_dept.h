#pragma once

// One entry of the department tree or of a short choice list (person types, plate colours).

#include <QString>
#include <QVariant>

namespace kestrune {

struct UserDept {
    QString deptId; // "id"
    QString name;   // "name"
    QString fullid; // "fullid"
    // Whether "id" stood in the dictionary as text. The department document lists children
    // under text keys, so a numeric id (kept above as its text) finds no children.
    bool idIsText = true;
    // Whether "name" stood there as text (or was missing); a name of another kind is shown
    // but never sent.
    bool nameIsText = true;

    // From a dictionary: missing keys leave their field empty; anything that is not a
    // dictionary gives an empty item. Values are taken as text without other conversion.
    static UserDept modelObjectWithDictionary(const QVariant &dictionary);
};

} // namespace kestrune
