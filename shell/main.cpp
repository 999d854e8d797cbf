#include <QApplication>
#include <cstdio>

#include <unistd.h>

#include "net/app_settings.h"
#include "platform/app_window.h"
#include "platform/device_profile.h"
#include "platform/safe_settings_format.h"
#include "platform/single_instance.h"
#include "shell/app_delegate.h"
#include "shell/launch_options.h"
#include "shell/running_copy.h"
#include "shell/web_engine_startup.h"

using namespace kestrune;

int main(int argc, char **argv) {
    // The web page screen shares its GL context; this must come before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // As root the web engine starts only without its sandbox; set before it reads its flags.
    switchOffWebEngineSandboxIfRoot(geteuid() == 0);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    useSafeSettingsFormat();

    LaunchOptions options;
    QString message;
    if (!parseLaunchOptions(QApplication::arguments(), &options, &message)) {
        std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
        return QApplication::arguments().contains(QStringLiteral("--help")) ||
                       QApplication::arguments().contains(QStringLiteral("-h"))
                   ? 0
                   : 2;
    }

    SingleInstance instance(runningCopyFolder());
    if (!instance.isPrimary())
        return handOverToRunningCopy(instance);

    const DeviceProfile profile = DeviceProfile::resolve(options.device);
    DeviceProfile::setCurrent(profile);
    applyCommandLine(options.settings);

    AppWindow window(profile);
    prepareWindowForWebPages(&window); // before the window is shown: it keeps its native window
    comeForwardWhenStartedAgain(instance, &window);
    AppDelegate delegate(&window);
    delegate.didFinishLaunchingWithOptions({});
    return QApplication::exec();
}
