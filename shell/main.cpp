#include <QApplication>

#include <unistd.h>

#include "net/app_settings.h"
#include "platform/app_window.h"
#include "platform/device_profile.h"
#include "platform/navigation_controller.h"
#include "shell/app_delegate.h"
#include "shell/web_engine_startup.h"
#include "ui/gallery.h"

using namespace kestrune;

int main(int argc, char **argv) {
    // The web page screen shares its GL context; this must come before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // As root the web engine starts only without its sandbox; set before it reads its flags.
    switchOffWebEngineSandboxIfRoot(geteuid() == 0);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));

    // "--device 375x667" (or the setting "device") picks the phone the window stands for.
    const DeviceProfile profile = DeviceProfile::fromCommandLine(QApplication::arguments());
    DeviceProfile::setCurrent(profile);

    applyCommandLine(QApplication::arguments());

    AppWindow window(profile);
    AppDelegate delegate(&window);
    if (galleryRequested(QApplication::arguments())) {
        // "--gallery": the shared widgets, to try them by hand.
        window.setRootViewController(makeGalleryViewController());
        window.makeKeyAndVisible();
    } else {
        delegate.didFinishLaunchingWithOptions({});
    }
    return QApplication::exec();
}
