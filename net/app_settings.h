#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/reply_guard.h"

namespace kestrune {

// Where the application finds its servers and what it tells them. Every default lives
// here. Each value may be overridden, strongest first, by a command-line option, an
// environment variable or a key of the user settings store (the order in which every
// setting of the application is looked up, the device profile's too):
//
//   value                 option                  environment                 settings key
//   server address        --server=ADDR           KESTRUNE_SERVER             server/address
//   push API key          --push-api-key=KEY      KESTRUNE_PUSH_API_KEY       push/apiKey
//   push gateway URL      --push-gateway=URL      KESTRUNE_PUSH_GATEWAY       push/gatewayUrl
//   reverse geocoder URL  --geocoder=URL          KESTRUNE_GEOCODER           geocoder/url
//   NMEA log to replay    --nmea-log=FILE         KESTRUNE_NMEA_LOG           location/nmeaLog
//   photo library folder  --photo-library=DIR     KESTRUNE_PHOTO_LIBRARY      photos/libraryFolder
//   transfer time-out (s) --transfer-timeout=S    KESTRUNE_TRANSFER_TIMEOUT   net/transferTimeout
//   reply size limit      --max-reply-bytes=N     KESTRUNE_MAX_REPLY_BYTES    net/maxReplyBytes
//   request deadline (s)  --request-deadline=S    KESTRUNE_REQUEST_DEADLINE   net/requestDeadline
//   upload deadline (s)   --upload-deadline=S     KESTRUNE_UPLOAD_DEADLINE    net/uploadDeadline
//
// (The defaults of the last four are the network guard's, platform/reply_guard.h.)
//
// The address is "host:port" (scheme "http://"), or starts with "https://" to keep that
// scheme. With an https server the built-in push gateway and geocoder defaults switch to
// "wss://" and "https://" as well; a value given explicitly is used as it stands. A
// time-out or limit that is not a positive number falls back to its default. Values are
// resolved once, at the first call of appSettings(); call applyCommandLine() before that.
struct AppSettings {
    QString scheme;        // "http://" or "https://"
    QString serverAddress; // host[:port] without scheme
    QString pushApiKey;
    QString pushGatewayUrl;
    QString reverseGeocoderUrl;
    QString nmeaLogFile;        // position fixes replayed from this file; empty: the platform's own
    QString photoLibraryFolder; // the picture library; empty: the user's Pictures folder
    QString loginVersion;
    int transferTimeoutSeconds = kDefaultTransferTimeoutSeconds; // silence that ends a request
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    int requestDeadlineSeconds = kDefaultRequestDeadlineSeconds; // longest a request may take
    int uploadDeadlineSeconds = kDefaultUploadDeadlineSeconds;   // the same for a photo upload

    // scheme + address + "/kvrx/": the base of every request and the domain of reply errors.
    QString baseUrl() const;
    // scheme + address + "/imgs/": where advert and avatar images live.
    QString imageBaseUrl() const;
    // The time-outs, deadlines and size limit every request is held to.
    ReplyLimits replyLimits() const;

    // Splits "https://host:port/" or "host:port" into scheme and address.
    static void splitAddress(const QString &given, QString *scheme, QString *address);
};

inline constexpr const char *kDefaultServerAddress = "127.0.0.1:8417";
inline constexpr const char *kDefaultPushApiKey = "KestruneDemoPushKey00001";
inline constexpr const char *kDefaultPushGatewayUrl = "ws://127.0.0.1:8417/push/ws";
inline constexpr const char *kDefaultReverseGeocoderUrl = "http://127.0.0.1:8417/geocoder/";
inline constexpr const char *kLoginVersion = "V5.1.3.9";

// The names of the options above, without "--", for the application's one parser.
QStringList settingOptionNames();

// Remembers the command-line overrides, keyed by option name (see settingOptionNames());
// other keys are left alone. Has no effect once appSettings() has resolved the values.
void applyCommandLine(const QHash<QString, QString> &values);

// The resolved settings of this process.
const AppSettings &appSettings();

// The settings resolved again from the current command line, environment and settings
// file, by the same rules (for tests: appSettings() keeps its first answer).
AppSettings resolveAppSettingsAfresh();

} // namespace kestrune
