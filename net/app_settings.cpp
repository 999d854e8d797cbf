#include "net/app_settings.h"

#include <QHash>
#include <QMutex>
#include <QSettings>

namespace kestrune {
namespace {

struct Source {
    const char *option;
    const char *environment;
    const char *settingsKey;
    const char *fallback;
};

const Source kServer{"server", "KESTRUNE_SERVER", "server/address", kDefaultServerAddress};
const Source kPushKey{"push-api-key", "KESTRUNE_PUSH_API_KEY", "push/apiKey", kDefaultPushApiKey};
const Source kPushGateway{"push-gateway", "KESTRUNE_PUSH_GATEWAY", "push/gatewayUrl",
                          kDefaultPushGatewayUrl};
const Source kGeocoder{"geocoder", "KESTRUNE_GEOCODER", "geocoder/url", kDefaultReverseGeocoderUrl};
const Source kNmeaLog{"nmea-log", "KESTRUNE_NMEA_LOG", "location/nmeaLog", ""};
const Source kPhotoLibrary{"photo-library", "KESTRUNE_PHOTO_LIBRARY", "photos/libraryFolder", ""};
const Source *const kSources[] = {&kServer,   &kPushKey, &kPushGateway,
                                  &kGeocoder, &kNmeaLog, &kPhotoLibrary};

QMutex &lock() {
    static QMutex mutex;
    return mutex;
}

QHash<QString, QString> &commandLine() {
    static QHash<QString, QString> options;
    return options;
}

QString resolve(const Source &source, const QSettings &settings) {
    const QString fromCommandLine = commandLine().value(QString::fromLatin1(source.option));
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    const QString fromEnvironment = qEnvironmentVariable(source.environment).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromSettings =
        settings.value(QString::fromLatin1(source.settingsKey)).toString().trimmed();
    if (!fromSettings.isEmpty())
        return fromSettings;
    return QString::fromLatin1(source.fallback);
}

AppSettings resolveAll() {
    const QSettings settings;
    AppSettings s;
    AppSettings::splitAddress(resolve(kServer, settings), &s.scheme, &s.serverAddress);
    s.pushApiKey = resolve(kPushKey, settings);
    s.pushGatewayUrl = resolve(kPushGateway, settings);
    s.reverseGeocoderUrl = resolve(kGeocoder, settings);
    s.nmeaLogFile = resolve(kNmeaLog, settings);
    s.photoLibraryFolder = resolve(kPhotoLibrary, settings);
    s.loginVersion = QString::fromLatin1(kLoginVersion);
    return s;
}

} // namespace

QString AppSettings::baseUrl() const {
    return scheme + serverAddress + QStringLiteral("/kvrx/");
}

QString AppSettings::imageBaseUrl() const {
    return scheme + serverAddress + QStringLiteral("/imgs/");
}

void AppSettings::splitAddress(const QString &given, QString *scheme, QString *address) {
    QString rest = given.trimmed();
    *scheme = QStringLiteral("http://");
    if (rest.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        *scheme = QStringLiteral("https://");
        rest = rest.mid(8);
    } else if (rest.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
        rest = rest.mid(7);
    }
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    *address = rest;
}

QStringList settingOptionNames() {
    QStringList names;
    for (const Source *source : kSources)
        names << QString::fromLatin1(source->option);
    return names;
}

void applyCommandLine(const QHash<QString, QString> &values) {
    QMutexLocker locker(&lock());
    for (const Source *source : kSources) {
        const QString option = QString::fromLatin1(source->option);
        if (values.contains(option))
            commandLine().insert(option, values.value(option).trimmed());
    }
}

const AppSettings &appSettings() {
    // Resolved once, so the shared client's base URL and the reply errors' domain agree.
    static const AppSettings settings = [] {
        QMutexLocker locker(&lock());
        return resolveAll();
    }();
    return settings;
}

} // namespace kestrune
