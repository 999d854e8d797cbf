#pragma once

// The application's command-line options, parsed by one parser: --device NAME (the phone
// the window stands for) and the overrides of the server settings (--server, --push-api-key,
// --push-gateway, --geocoder, --nmea-log, --photo-library, --transfer-timeout,
// --max-reply-bytes; see net/app_settings.h). Each option takes its value as "--name value"
// or "--name=value". Every setting is then looked up in one order: command line,
// environment, settings file, built-in default.

#include <QHash>
#include <QString>
#include <QStringList>

namespace kestrune {

struct LaunchOptions {
    QString device;                   // empty when not given
    QHash<QString, QString> settings; // server setting overrides by option name
};

// Parses the arguments (the program's name first). Returns false, with the parser's message
// in errorText, for an unknown option or an option without its value; "--help" gives false
// with the help text.
bool parseLaunchOptions(const QStringList &arguments, LaunchOptions *options, QString *errorText);

} // namespace kestrune
