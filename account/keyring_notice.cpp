/*
 * Shows at most one alert per call, when the store cannot remember or the keeper moves the token
 * into a file. One shared flag guards both handlers, so whichever signal fires first decides the
 * message and later ones stay silent.
 */
#include "account/keyring_notice.h"

#include <memory>

#include "account/device_token_keeper.h"
#include "account/secure_store.h"
#include "platform/alert_view.h"

namespace kestrune {

void tellWhenPasswordsCannotBeRemembered(SecureStore &store, QObject *context,
                                         DeviceTokenKeeper *keeper) {
    auto told = std::make_shared<bool>(false);
    const auto tell = [told](const char *message) {
        if (*told)
            return;
        *told = true;
        auto *alert = new AlertView(QStringLiteral("提示"), QString::fromUtf8(message),
                                    QStringLiteral("知道了"), {});
        alert->show();
    };
    QObject::connect(&store, &SecureStore::cannotRemember, context, [tell, keeper] {
        // When the keeper already holds the token in a file, the store's signal shows the file
        // message instead.
        tell(keeper && keeper->isInFile() ? kDeviceTokenInFileMessage : kCannotRememberMessage);
    });
    if (keeper)
        QObject::connect(keeper, &DeviceTokenKeeper::keptInFile, context,
                         [tell] { tell(kDeviceTokenInFileMessage); });
}

} // namespace kestrune
