#include "net/app_settings.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(AppSettings, AddressGivesBaseAndImageUrls) {
    struct Case {
        const char *given;
        const char *base;
        const char *images;
    };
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
    EXPECT_EQ(settings.pushApiKey.size(), 24);
    EXPECT_FALSE(settings.pushGatewayUrl.isEmpty());
    EXPECT_FALSE(settings.reverseGeocoderUrl.isEmpty());
    EXPECT_TRUE(settings.baseUrl().endsWith(QStringLiteral("/kvrx/")));
}

} // namespace
} // namespace kestrune
