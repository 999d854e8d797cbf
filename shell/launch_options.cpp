/*
 * Builds one QCommandLineParser with help, --device and one value option per setting name, then
 * parses the argument list. On success it copies the device name, and only the settings actually
 * given, into LaunchOptions.
 */
#include "shell/launch_options.h"

#include <QCommandLineParser>

#include "net/app_settings.h"

namespace kestrune {

bool parseLaunchOptions(const QStringList &arguments, LaunchOptions *options, QString *errorText) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kestrune: vehicle collection in the street"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows these options."));
    parser.addOption(help);
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("The phone the window stands for: 320x480, 320x568, 375x667 or 414x736."),
        QStringLiteral("name"));
    parser.addOption(device);
    const QStringList settingNames = settingOptionNames();
    for (const QString &name : settingNames)
        parser.addOption(
            QCommandLineOption(name, QStringLiteral("Overrides the setting (see the README)."),
                               QStringLiteral("value")));

    // parse takes the first argument as the program name and fails on unknown options or missing
    // values; errorText may be null, and options is left untouched on every failure.
    if (!parser.parse(arguments)) {
        if (errorText)
            *errorText = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("Unexpected argument '%1'.")
                             .arg(parser.positionalArguments().constFirst());
        return false;
    }
    // Help is checked after the error cases, so "--help extra" reports the unexpected argument
    // instead.
    if (parser.isSet(help)) {
        if (errorText)
            *errorText = parser.helpText();
        return false;
    }
    options->device = parser.value(device);
    // Cleared first, so a reused LaunchOptions keeps no override from an earlier parse.
    options->settings.clear();
    for (const QString &name : settingNames) {
        if (parser.isSet(name))
            options->settings.insert(name, parser.value(name));
    }
    return true;
}

} // namespace kestrune
