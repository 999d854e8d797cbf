/*
 * Ties the single-instance lock to the settings folder and wires both sides of a second start: the
 * later copy signals and exits, and the running one restores and raises its window.
 */
#include "shell/running_copy.h"

#include <cstdio>

#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "net/user_feedback.h"
#include "platform/app_window.h"
#include "platform/single_instance.h"

namespace kestrune {

QString runningCopyFolder() {
    // A default QSettings takes its file from the organization and application names, so main must
    // set them before this call.
    return QFileInfo(QSettings().fileName()).absolutePath();
}

int handOverToRunningCopy(const SingleInstance &instance) {
    const bool heard = instance.askPrimaryToComeForward();
    std::fputs("Kestrune is already running for this home folder; this copy ends.\n", stderr);
    if (!heard)
        QMessageBox::information(nullptr, QStringLiteral("Kestrune"),
                                 alreadyRunningText() + QStringLiteral("，请切换到已打开的窗口"));
    // The later copy exits with 0 whether or not the running one answered.
    return 0;
}

void comeForwardWhenStartedAgain(SingleInstance &instance, AppWindow *window) {
    QObject::connect(&instance, &SingleInstance::anotherCopyStarted, window, [window] {
        window->showNormal();
        window->raise();
        window->activateWindow();
        showHudTipStr(alreadyRunningText());
    });
}

} // namespace kestrune
