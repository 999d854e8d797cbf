#pragma once

// The registration form: what the registration screen gathers, its checks and the fields
// of "UserDo/register.do".

#include <optional>

#include <QString>
#include <QVariantMap>

namespace kestrune {

class Register {
public:
    // Every field starts as the empty text, except "usertype", which starts as "1".
    QString username;
    QString password;
    QString telNumber;
    QString sex;
    QString showname;
    QString cardId;
    QString bankcardNo;
    QString tuijianren;
    QString bankName;
    QString zrq;
    QString usertype = QStringLiteral("1");
    QString mjjh;
    QString pcs;
    QString jq;
    QString fj;

    // The sixteen request fields: the fifteen above under their own names and "os" = "iOS".
    QVariantMap toParams() const;
    // The message of the first failing check (number, password, name), or none.
    std::optional<QString> goToRegisterTip() const;
};

} // namespace kestrune
