/*
 * Tests AppSettings. splitAddress turns a server address into a scheme and host, from which the
 * base and image URLs are built, and the built-in defaults are checked. The tests also cover the
 * environment variables read by resolveAppSettingsAfresh for the push gateway, geocoder,
 * time-outs, deadlines and reply limit. ScopedEnvironment restores each variable it touched when
 * the case ends, so no case leaks into the next case or another test.
 */
#include "net/app_settings.h"

#include <optional>

#include <QHash>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST(AppSettings, AddressGivesBaseAndImageUrls) {
    struct Case {
        const char *given;
        const char *base;
        const char *images;
    };
    // With no scheme, http is taken, and an https scheme and its port are kept. A trailing slash
    // is not doubled. Surrounding spaces are trimmed, and the scheme is lowercased while the host
    // keeps its case.
    const Case cases[] = {
        {"10.0.0.5:8080", "http://10.0.0.5:8080/kvrx/", "http://10.0.0.5:8080/imgs/"},
        {"http://server.example", "http://server.example/kvrx/", "http://server.example/imgs/"},
        {"https://secure.example:8443/", "https://secure.example:8443/kvrx/",
         "https://secure.example:8443/imgs/"},
        {" HTTPS://Mixed.example ", "https://Mixed.example/kvrx/", "https://Mixed.example/imgs/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        AppSettings settings;
        AppSettings::splitAddress(QString::fromUtf8(c.given), &settings.scheme,
                                  &settings.serverAddress);
        EXPECT_EQ(settings.baseUrl(), QString::fromUtf8(c.base));
        EXPECT_EQ(settings.imageBaseUrl(), QString::fromUtf8(c.images));
    }
}

TEST(AppSettings, DefaultsAndLoginVersion) {
    const AppSettings &settings = appSettings();
    EXPECT_EQ(settings.loginVersion, QStringLiteral("V5.1.3.9"));
    // Only the length of the key is checked.
    EXPECT_EQ(settings.pushApiKey.size(), 24);
    EXPECT_FALSE(settings.pushGatewayUrl.isEmpty());
    EXPECT_FALSE(settings.reverseGeocoderUrl.isEmpty());
    EXPECT_TRUE(settings.baseUrl().endsWith(QStringLiteral("/kvrx/")));
}

// Sets environment variables for one scope and restores what was there before.
class ScopedEnvironment {
public:
    void set(const char *name, const QByteArray &value) {
        // Only the first set of a name records what was there before, so setting it twice in one
        // scope still restores the value from before the scope.
        if (!m_kept.contains(name))
            m_kept.insert(name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt);
        // QByteArray(nullptr) is a null array, so a null case value unsets the variable.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Each name is restored independently, so the arbitrary order of the hash does not matter.
    ~ScopedEnvironment() {
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QHash<QByteArray, std::optional<QByteArray>> m_kept;
};

// With an https server the built-in gateway and geocoder take the secure schemes; a value
// given explicitly is kept as it is.
TEST(AppSettings, SchemeOfTheDefaultsFollowsTheServer) {
    struct Case {
        const char *server;
        const char *gateway; // given, or null
        const char *geocoder;
        const char *expectedGateway;
        const char *expectedGeocoder;
    };
    // A plain server keeps the built-in defaults. An https server moves them to wss and https, and
    // explicit ws and http values are kept against an https server.
    const Case cases[] = {
        {"10.0.0.5:8080", nullptr, nullptr, kDefaultPushGatewayUrl, kDefaultReverseGeocoderUrl},
        {"https://kvrx.example.org", nullptr, nullptr, "wss://127.0.0.1:8417/push/ws",
         "https://127.0.0.1:8417/geocoder/"},
        {"https://kvrx.example.org", "ws://gw.example/ws", "http://geo.example/",
         "ws://gw.example/ws", "http://geo.example/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        ScopedEnvironment environment;
        environment.set("KESTRUNE_SERVER", c.server);
        environment.set("KESTRUNE_PUSH_GATEWAY", QByteArray(c.gateway));
        environment.set("KESTRUNE_GEOCODER", QByteArray(c.geocoder));
        const AppSettings settings = resolveAppSettingsAfresh();
        EXPECT_EQ(settings.pushGatewayUrl, QString::fromLatin1(c.expectedGateway));
        EXPECT_EQ(settings.reverseGeocoderUrl, QString::fromLatin1(c.expectedGeocoder));
    }
}

TEST(AppSettings, TransferTimeOutDeadlinesAndReplyLimit) {
    struct Case {
        const char *timeout; // given, or null
        const char *limit;
        const char *requestDeadline;
        const char *uploadDeadline;
        int expectedTimeout;
        qint64 expectedLimit;
        int expectedRequestDeadline;
        int expectedUploadDeadline;
    };
    // Zero, negative and unparsable values fall back to 30, 45 and 120 seconds and
    // kDefaultMaxReplyBytes. Values too large are held to one day (86400 s), while the 8000000
    // byte limit is taken as given.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 30, kDefaultMaxReplyBytes, 45, 120},
        {"5", "1000", "7", "300", 5, 1000, 7, 300},
        {"-1", "lots", "-3", "soon", 30, kDefaultMaxReplyBytes, 45, 120},
        {"0", "0", "0", "0", 30, kDefaultMaxReplyBytes, 45, 120},
        {"99999999999", "8000000", "99999999999", "99999999999", 24 * 3600, 8000000, 24 * 3600,
         24 * 3600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timeout ? c.timeout : "none");
        ScopedEnvironment environment;
        environment.set("KESTRUNE_TRANSFER_TIMEOUT", QByteArray(c.timeout));
        environment.set("KESTRUNE_MAX_REPLY_BYTES", QByteArray(c.limit));
        environment.set("KESTRUNE_REQUEST_DEADLINE", QByteArray(c.requestDeadline));
        environment.set("KESTRUNE_UPLOAD_DEADLINE", QByteArray(c.uploadDeadline));
        const AppSettings settings = resolveAppSettingsAfresh();
        EXPECT_EQ(settings.transferTimeoutSeconds, c.expectedTimeout);
        EXPECT_EQ(settings.maxReplyBytes, c.expectedLimit);
        EXPECT_EQ(settings.requestDeadlineSeconds, c.expectedRequestDeadline);
        EXPECT_EQ(settings.uploadDeadlineSeconds, c.expectedUploadDeadline);
        const ReplyLimits limits = settings.replyLimits();
        // replyLimits carries the deadlines in milliseconds, so 300 s becomes 300000 ms.
        EXPECT_EQ(limits.requestDeadlineMs, c.expectedRequestDeadline * 1000);
        EXPECT_EQ(limits.uploadDeadlineMs, c.expectedUploadDeadline * 1000);
    }
}

} // namespace
} // namespace kestrune::test
