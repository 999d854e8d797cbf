#pragma once

// Tells the user, once per run, when this machine's keyring would not keep the password:
// remember-me then lasts only until the application ends.

class QObject;

namespace kestrune {

class SecureStore;

// Shows the notice on the key window when the store first cannot keep a value; the
// connection lasts as long as `context`.
void tellWhenPasswordsCannotBeRemembered(SecureStore &store, QObject *context);

inline constexpr const char *kCannotRememberMessage =
    "本机的密钥环无法保存密码，下次启动时需要重新输入密码。";

} // namespace kestrune
