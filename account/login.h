#pragma once

// The login form and the persisted login state. "login_status" lives in the user
// settings; the whole login reply ("user_dictData") and the remembered password
// ("login_password") live only in the secure store.

#include <optional>

#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include "account/user_info.h"

namespace kestrune {

inline constexpr const char *kLoginStatusKey = "login_status";

class Login {
public:
    Login() = default;

    QString userName() const { return m_userName; }
    QString password() const { return m_password; }
    bool remember_me() const { return m_rememberMe; }
    void setUserName(const QString &value) { m_userName = value; }
    void setPassword(const QString &value) { m_password = value; }
    void setRemember_me(bool value) { m_rememberMe = value; }

    // "username", "password", "version" (the login version setting), "os" = "iOS".
    QVariantMap toParams() const;

    // Records a successful login: "login_status" true and the whole reply; without a
    // reply it logs out.
    static void doLogin(const std::optional<QJsonValue> &reply);
    static void doLogout();
    static bool isLogin();
    // Always a record; all values none when nothing usable is stored.
    static UserInfo getUserInfo();

    // The remembered password, none when nothing is remembered.
    static std::optional<QString> rememberedPassword();
    // Remembers the password (remember-me on) or forgets it (std::nullopt).
    static void setRememberedPassword(const std::optional<QString> &password);

private:
    QString m_userName;
    QString m_password;
    bool m_rememberMe = false;
};

} // namespace kestrune
