#include "account/keyring_notice.h"

#include "account/secure_store.h"
#include "platform/alert_view.h"

namespace kestrune {

void tellWhenPasswordsCannotBeRemembered(SecureStore &store, QObject *context) {
    QObject::connect(&store, &SecureStore::cannotRemember, context, [] {
        auto *alert =
            new AlertView(QStringLiteral("提示"), QString::fromUtf8(kCannotRememberMessage),
                          QStringLiteral("知道了"), {});
        alert->show();
    });
}

} // namespace kestrune
