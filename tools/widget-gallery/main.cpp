// The shared widgets in a phone-sized window, to try them by hand:
//   build/tools/widget-gallery/kestrune-widget-gallery [--device 320x480]
#include <QApplication>
#include <QCommandLineParser>

#include "platform/app_window.h"
#include "platform/device_profile.h"
#include "tools/widget-gallery/gallery.h"

using namespace kestrune;

// Runs the widget gallery in a window shaped like the phone picked with --device, with the
// gallery's navigation stack as its root screen.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // These names key QSettings and QStandardPaths, so the gallery reads and writes the same
    // per-application locations as the application itself.
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("The phone the window stands for: 320x480, 320x568, 375x667 or 414x736."),
        QStringLiteral("name"));
    parser.addOption(device);
    // QCommandLineParser::process exits the program after printing help for --help, or after
    // printing an error for an unknown option.
    parser.process(app);

    // The profile becomes current before the window and the gallery are built, so both are created
    // with it already in place.
    const DeviceProfile profile = DeviceProfile::resolve(parser.value(device));
    DeviceProfile::setCurrent(profile);
    AppWindow window(profile);
    window.setRootViewController(gallery::makeGalleryViewController());
    window.makeKeyAndVisible();
    return QApplication::exec();
}
