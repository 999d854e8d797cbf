/*
 * Checks how DeviceProfile reads a device name and which source supplies that name. fromName
 * accepts logical sizes such as 375x667, optionally with an @scale, as well as device-pixel sizes
 * written as W by H. It tolerates surrounding spaces and an upper-case X, and returns no profile
 * for sizes it does not know and for non-numeric text. resolve tries the command-line argument,
 * then the KESTRUNE_DEVICE environment variable, then the device key in QSettings, then the
 * default, and skips any source that is empty or names no known phone. The lambdas set or clear
 * these sources for each case.
 */
#include <gtest/gtest.h>

#include "platform/device_profile.h"

#include <QSettings>

namespace kestrune::test {
namespace {

TEST(DeviceProfile, NamesOfTheKnownPhones) {
    struct Case {
        QString text;
        std::optional<DeviceProfile> expected;
    };
    // Pixel names are divided by the phone's scale: 640 by 960 is 320x480 at scale 2, and 1242 by
    // 2208 is 414x736 at scale 3. 414x736@2 is rejected although plain 414x736 is accepted, so a
    // scale that is given must match the phone.
    const Case cases[] = {
        {"320x480", DeviceProfile{320, 480, 2}},
        {"640 by 960", DeviceProfile{320, 480, 2}},
        {"320x568@2", DeviceProfile{320, 568, 2}},
        {"375x667", DeviceProfile{375, 667, 2}},
        {" 375 X 667 ", DeviceProfile{375, 667, 2}},
        {"414x736", DeviceProfile{414, 736, 3}},
        {"1242 by 2208", DeviceProfile{414, 736, 3}},
        {"414x736@2", std::nullopt},
        {"100x100", std::nullopt},
        {"phone", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DeviceProfile::fromName(c.text), c.expected) << c.text.toStdString();
    }
    // pixelName multiplies back by the scale: 414 * 3 = 1242 and 736 * 3 = 2208.
    EXPECT_EQ((DeviceProfile{414, 736, 3}.pixelName()), "1242 by 2208");
    EXPECT_EQ((DeviceProfile{320, 480, 2}.pixelName()), "640 by 960");
}

// Looked up as every setting is: command line, environment, settings file, default; an
// unknown name at one place falls through to the next.
TEST(DeviceProfile, LookupOrderIsCommandLineEnvironmentSettingsDefault) {
    QSettings settings;
    const auto setting = [&settings](const char *value) {
        if (value)
            settings.setValue(QStringLiteral("device"), QString::fromLatin1(value));
        else
            settings.remove(QStringLiteral("device"));
        // sync flushes the change to storage before resolve reads the setting.
        settings.sync();
    };
    const auto environment = [](const char *value) {
        if (value)
            qputenv("KESTRUNE_DEVICE", value);
        else
            qunsetenv("KESTRUNE_DEVICE");
    };
    struct Case {
        const char *commandLine;
        const char *environment;
        const char *setting;
        DeviceProfile expected;
    };
    // In the fourth case both the command-line and environment names are unknown, so the setting
    // 320x568 decides. In the last two cases nothing usable is given, so the default is used.
    const Case cases[] = {
        {"414x736", "320x480", "320x568", DeviceProfile{414, 736, 3}},
        {"", "320x480", "320x568", DeviceProfile{320, 480, 2}},
        {"", nullptr, "320x568", DeviceProfile{320, 568, 2}},
        {"nonsense", "phone", "320x568", DeviceProfile{320, 568, 2}},
        {"nonsense", nullptr, nullptr, DeviceProfile::defaultProfile()},
        {"", nullptr, nullptr, DeviceProfile::defaultProfile()},
    };
    for (const Case &c : cases) {
        environment(c.environment);
        setting(c.setting);
        EXPECT_EQ(DeviceProfile::resolve(QString::fromLatin1(c.commandLine)), c.expected)
            << c.commandLine << " / " << (c.environment ? c.environment : "-") << " / "
            << (c.setting ? c.setting : "-");
    }
    // Both sources are cleared so that later tests see neither value.
    environment(nullptr);
    setting(nullptr);
}

} // namespace
} // namespace kestrune::test
