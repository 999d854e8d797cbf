#pragma once

// Tells the user, once per run, when this machine's keyring would not keep what the
// application keeps there: remember-me then lasts only until the application ends, and
// the push device token is kept in a file of the settings folder instead.

class QObject;

namespace kestrune {

class DeviceTokenKeeper;
class SecureStore;

// Shows the notice on the key window when the store first cannot keep a value of the
// user's, or when the keeper (if given) first puts the device token in its file; one alert
// per run whichever comes first. The connections last as long as `context`.
void tellWhenPasswordsCannotBeRemembered(SecureStore &store, QObject *context,
                                         DeviceTokenKeeper *keeper = nullptr);

inline constexpr const char *kCannotRememberMessage =
    "本机的密钥环无法保存密码，下次启动时需要重新输入密码。";
inline constexpr const char *kDeviceTokenInFileMessage =
    "本机的密钥环无法使用：推送设备标识改存在设置文件夹中仅本用户可读的文件 "
    "push_device_token 里；密码无法保存，下次启动时需要重新输入密码。";

} // namespace kestrune
