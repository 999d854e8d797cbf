/*
 * Builds and shows an alert whose button taps reach a std::function. When an owner is given, the
 * callback is wrapped so taps are dropped once that owner has been destroyed.
 */
#include "ui/alert_additions.h"

#include <QPointer>

#include "platform/alert_view.h"

namespace kestrune {

AlertView *alertWithCallBackBlock(std::function<void(int)> callback, const QString &title,
                                  const QString &message, const QString &cancelButtonName,
                                  const QStringList &otherButtonTitles, QObject *owner) {
    auto *alert = new AlertView(title, message, cancelButtonName, otherButtonTitles);
    // Without an owner, or with an empty callback, the callback is stored as it is.
    if (callback && owner) {
        // A screen that went while the alert was up must not be touched.
        QPointer<QObject> guard(owner);
        // The QPointer becomes null when the owner is destroyed, so a tap after that runs nothing.
        callback = [guard, inner = std::move(callback)](int index) {
            if (guard)
                inner(index);
        };
    }
    setAlertViewCallBackBlock(alert, std::move(callback));
    alert->show();
    return alert;
}

void setAlertViewCallBackBlock(AlertView *alert, std::function<void(int)> callback) {
    alert->setClickedHandler(std::move(callback));
}

std::function<void(int)> alertViewCallBackBlock(const AlertView *alert) {
    return alert->clickedHandler();
}

} // namespace kestrune
