#pragma once

// An alert that reports the tapped button's index to a callback: with a cancel title the
// cancel button is 0 and the further buttons 1, 2, ...; without one the first further
// button is 0.

#include <functional>

#include <QStringList>

class QObject;

namespace kestrune {

class AlertView;

// Shows the alert on the key window and returns it. When `owner` is given (the screen that
// asks), the callback runs only while the owner still exists.
AlertView *alertWithCallBackBlock(std::function<void(int)> callback, const QString &title,
                                  const QString &message, const QString &cancelButtonName,
                                  const QStringList &otherButtonTitles, QObject *owner = nullptr);

void setAlertViewCallBackBlock(AlertView *alert, std::function<void(int)> callback);
std::function<void(int)> alertViewCallBackBlock(const AlertView *alert);

} // namespace kestrune
