/*
 * Turns the registration fields into request parameters and checks the three required ones before
 * sending.
 */
#include "account/register.h"

#include "ui/string_valid.h"

namespace kestrune {

QVariantMap Register::toParams() const {
    // Each key is the field's own name, and empty fields are still sent as empty texts.
    return {
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("telNumber"), telNumber},
        {QStringLiteral("sex"), sex},
        {QStringLiteral("showname"), showname},
        {QStringLiteral("cardId"), cardId},
        {QStringLiteral("bankcardNo"), bankcardNo},
        {QStringLiteral("tuijianren"), tuijianren},
        {QStringLiteral("bankName"), bankName},
        {QStringLiteral("zrq"), zrq},
        {QStringLiteral("usertype"), usertype},
        {QStringLiteral("mjjh"), mjjh},
        {QStringLiteral("pcs"), pcs},
        {QStringLiteral("jq"), jq},
        {QStringLiteral("fj"), fj},
        {QStringLiteral("os"), QStringLiteral("iOS")},
    };
}

// Checks run in the order number, password, name, and only the first failure is reported; for
// example, a bad number with an empty name gives the number message.
std::optional<QString> Register::goToRegisterTip() const {
    if (telNumber.isEmpty() || !isValidPhoneNum(telNumber))
        return QStringLiteral("请输入有效的手机号码");
    if (password.isEmpty() || !isValidWithMinLenth(password, 6, 18, false, false))
        return QStringLiteral("请输入6~18位的密码");
    if (showname.isEmpty())
        return QStringLiteral("请入名字");
    return std::nullopt;
}

} // namespace kestrune
