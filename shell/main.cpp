#include <QApplication>

#include "platform/app_window.h"
#include "platform/device_profile.h"
#include "platform/navigation_controller.h"
#include "ui/gallery.h"

using namespace kestrune;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));

    // "--device 375x667" (or the setting "device") picks the phone the window stands for.
    const DeviceProfile profile = DeviceProfile::fromCommandLine(QApplication::arguments());
    DeviceProfile::setCurrent(profile);

    AppWindow window(profile);
    if (galleryRequested(QApplication::arguments())) {
        // "--gallery": the shared widgets, to try them by hand.
        window.setRootViewController(makeGalleryViewController());
    } else {
        auto *start = new ViewController;
        start->setTitle(QStringLiteral("Kestrune"));
        window.setRootViewController(new NavigationController(start));
    }
    window.makeKeyAndVisible();
    return QApplication::exec();
}
