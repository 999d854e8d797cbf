/*
 * Resolves the application's settings from, in order, the command-line values stored by
 * applyCommandLine, the environment and the settings store, each falling back to a built-in
 * default. Each setting is one Source record, and kSources lists them so that offered and accepted
 * option names come from one table. A process-wide mutex is held whenever the remembered
 * command-line values are written or read. appSettings() resolves once and keeps that answer,
 * while resolveAppSettingsAfresh() runs the same resolution on every call.
 */
#include "net/app_settings.h"

#include <limits>

#include <QHash>
#include <QMutex>
#include <QSettings>

namespace kestrune {
namespace {

// One setting's name in each of the three places it is looked up, plus the text used when none of
// them gives a value. The four numeric settings leave the fallback empty because resolvePositive
// takes its default as an argument.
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
const Source kTransferTimeout{"transfer-timeout", "KESTRUNE_TRANSFER_TIMEOUT",
                              "net/transferTimeout", ""};
const Source kMaxReplyBytes{"max-reply-bytes", "KESTRUNE_MAX_REPLY_BYTES", "net/maxReplyBytes", ""};
const Source kRequestDeadline{"request-deadline", "KESTRUNE_REQUEST_DEADLINE",
                              "net/requestDeadline", ""};
const Source kUploadDeadline{"upload-deadline", "KESTRUNE_UPLOAD_DEADLINE", "net/uploadDeadline",
                             ""};
// A Source not listed here is neither offered by settingOptionNames nor accepted by
// applyCommandLine.
const Source *const kSources[] = {
    &kServer,       &kPushKey,         &kPushGateway,   &kGeocoder,        &kNmeaLog,
    &kPhotoLibrary, &kTransferTimeout, &kMaxReplyBytes, &kRequestDeadline, &kUploadDeadline};

// Every read and write of commandLine() in this file happens with this mutex held.
QMutex &lock() {
    static QMutex mutex;
    return mutex;
}

QHash<QString, QString> &commandLine() {
    static QHash<QString, QString> options;
    return options;
}

// The value given for a setting (command line, environment, settings file), or empty.
QString givenValue(const Source &source, const QSettings &settings) {
    // Stored values are trimmed, so an option given as blank counts as not given, and the
    // environment and then the settings store are consulted.
    const QString fromCommandLine = commandLine().value(QString::fromLatin1(source.option));
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    const QString fromEnvironment = qEnvironmentVariable(source.environment).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return settings.value(QString::fromLatin1(source.settingsKey)).toString().trimmed();
}

QString resolve(const Source &source, const QSettings &settings) {
    const QString given = givenValue(source, settings);
    return given.isEmpty() ? QString::fromLatin1(source.fallback) : given;
}

// A URL setting whose built-in default takes the secure form of its scheme ("ws://" to
// "wss://", "http://" to "https://") when the server itself is reached over https, so the
// API key and device token never travel in the clear beside it. A given value stands.
QString resolveUrl(const Source &source, const QSettings &settings, bool secure) {
    const QString given = givenValue(source, settings);
    if (!given.isEmpty())
        return given;
    QString url = QString::fromLatin1(source.fallback);
    if (secure)
        url.insert(url.indexOf(QStringLiteral("://")), QLatin1Char('s'));
    return url;
}

// A positive whole number, or the fallback for anything else.
qint64 resolvePositive(const Source &source, const QSettings &settings, qint64 fallback,
                       qint64 most) {
    bool ok = false;
    // toLongLong fails on empty or non-numeric text, so "" or "30s" gives the fallback, as do 0
    // and negatives; a value above most is capped, e.g. 100000 becomes 86400 for the time-outs.
    const qint64 value = givenValue(source, settings).toLongLong(&ok);
    return ok && value > 0 ? qMin(value, most) : fallback;
}

AppSettings resolveAll() {
    const QSettings settings;
    AppSettings s;
    AppSettings::splitAddress(resolve(kServer, settings), &s.scheme, &s.serverAddress);
    s.pushApiKey = resolve(kPushKey, settings);
    const bool secure = s.scheme == QStringLiteral("https://");
    s.pushGatewayUrl = resolveUrl(kPushGateway, settings, secure);
    s.reverseGeocoderUrl = resolveUrl(kGeocoder, settings, secure);
    s.nmeaLogFile = resolve(kNmeaLog, settings);
    s.photoLibraryFolder = resolve(kPhotoLibrary, settings);
    s.loginVersion = QString::fromLatin1(kLoginVersion);
    // The 24-hour cap keeps seconds * 1000 in replyLimits within int: 86400 * 1000 is 86,400,000.
    s.transferTimeoutSeconds =
        int(resolvePositive(kTransferTimeout, settings, kDefaultTransferTimeoutSeconds, 24 * 3600));
    // With qint64's maximum as the cap, any positive value is kept as given.
    s.maxReplyBytes = resolvePositive(kMaxReplyBytes, settings, kDefaultMaxReplyBytes,
                                      std::numeric_limits<qint64>::max());
    s.requestDeadlineSeconds =
        int(resolvePositive(kRequestDeadline, settings, kDefaultRequestDeadlineSeconds, 24 * 3600));
    s.uploadDeadlineSeconds =
        int(resolvePositive(kUploadDeadline, settings, kDefaultUploadDeadlineSeconds, 24 * 3600));
    return s;
}

} // namespace

QString AppSettings::baseUrl() const {
    return scheme + serverAddress + QStringLiteral("/kvrx/");
}

QString AppSettings::imageBaseUrl() const {
    return scheme + serverAddress + QStringLiteral("/imgs/");
}

ReplyLimits AppSettings::replyLimits() const {
    ReplyLimits limits;
    limits.transferTimeoutMs = transferTimeoutSeconds * 1000;
    limits.maxReplyBytes = maxReplyBytes;
    limits.requestDeadlineMs = requestDeadlineSeconds * 1000;
    limits.uploadDeadlineMs = uploadDeadlineSeconds * 1000;
    return limits;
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
    // Every trailing slash goes, so baseUrl() adds exactly one before "kvrx/".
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
    // Only option names from kSources are copied, each value trimmed; other keys in values are
    // ignored.
    QMutexLocker locker(&lock());
    for (const Source *source : kSources) {
        const QString option = QString::fromLatin1(source->option);
        if (values.contains(option))
            commandLine().insert(option, values.value(option).trimmed());
    }
}

AppSettings resolveAppSettingsAfresh() {
    QMutexLocker locker(&lock());
    return resolveAll();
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
