/*
 * Keeps the login state in two places: the "login_status" flag in QSettings, and the whole login
 * reply plus the remembered password as text in the secure store. doLogin sets the flag and stores
 * the reply as compact JSON. doLogout clears the flag and the icon badge, but it leaves the stored
 * reply in place. getUserInfo parses that text back into a UserInfo.
 */
#include "account/login.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include "account/secure_store.h"
#include "net/app_settings.h"
#include "platform/push_client.h"

namespace kestrune {

QVariantMap Login::toParams() const {
    return {{QStringLiteral("username"), m_userName},
            {QStringLiteral("password"), m_password},
            {QStringLiteral("version"), appSettings().loginVersion},
            {QStringLiteral("os"), QStringLiteral("iOS")}};
}

void Login::doLogin(const std::optional<QJsonValue> &reply) {
    // A missing, null or undefined reply counts as no login, so the flag is cleared rather than
    // left over from an earlier session.
    if (!reply || reply->isNull() || reply->isUndefined()) {
        doLogout();
        return;
    }
    QSettings settings;
    settings.setValue(QString::fromLatin1(kLoginStatusKey), true);
    // sync writes the flag to storage now instead of at QSettings' later flush.
    settings.sync();
    // JSON text restores the reply with every member as it came.
    const QByteArray serialised =
        reply->isObject() ? QJsonDocument(reply->toObject()).toJson(QJsonDocument::Compact)
                          : QJsonDocument(reply->toArray()).toJson(QJsonDocument::Compact);
    // getUserInfo accepts only an object when it reads this back, so a reply that was an array
    // gives an empty UserInfo there.
    SecureStore::shared().setValue(QString::fromLatin1(kUserDictDataKey),
                                   QString::fromUtf8(serialised));
}

void Login::doLogout() {
    RemoteNotifications::shared().setApplicationIconBadgeNumber(0);
    QSettings settings;
    settings.setValue(QString::fromLatin1(kLoginStatusKey), false);
    settings.sync();
}

bool Login::isLogin() {
    // The flag reads false when it was never written.
    return QSettings().value(QString::fromLatin1(kLoginStatusKey), false).toBool();
}

UserInfo Login::getUserInfo() {
    const std::optional<QString> stored =
        SecureStore::shared().value(QString::fromLatin1(kUserDictDataKey));
    if (!stored)
        return UserInfo();
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    // Malformed text and non-object JSON both give the empty record, the same as when nothing is
    // stored.
    if (!document.isObject())
        return UserInfo();
    return UserInfo::modelObjectWithDictionary(document.object());
}

std::optional<QString> Login::rememberedPassword() {
    return SecureStore::shared().value(QString::fromLatin1(kLoginPasswordKey));
}

// std::nullopt removes the key, so rememberedPassword then gives none rather than an empty text.
void Login::setRememberedPassword(const std::optional<QString> &password) {
    if (password)
        SecureStore::shared().setValue(QString::fromLatin1(kLoginPasswordKey), *password);
    else
        SecureStore::shared().remove(QString::fromLatin1(kLoginPasswordKey));
}

} // namespace kestrune
