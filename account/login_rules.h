#pragma once

#include <QString>

namespace kestrune {

// The login button is enabled when both fields hold at least 4 characters (UTF-16 units).
inline bool loginButtonEnabled(const QString &userName, const QString &password) {
    return userName.size() >= 4 && password.size() >= 4;
}

} // namespace kestrune
