#include <gtest/gtest.h>

#include "platform/device_profile.h"

namespace kestrune {
namespace {

TEST(DeviceProfile, NamesOfTheKnownPhones) {
    struct Case {
        QString text;
        std::optional<DeviceProfile> expected;
    };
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
    EXPECT_EQ((DeviceProfile{414, 736, 3}.pixelName()), "1242 by 2208");
    EXPECT_EQ((DeviceProfile{320, 480, 2}.pixelName()), "640 by 960");
}

TEST(DeviceProfile, CommandLineOptionWinsAndUnknownNamesAreIgnored) {
    EXPECT_EQ(DeviceProfile::fromCommandLine({"app", "--device", "414x736"}),
              (DeviceProfile{414, 736, 3}));
    EXPECT_EQ(DeviceProfile::fromCommandLine({"app", "--device=320x568"}),
              (DeviceProfile{320, 568, 2}));
    EXPECT_EQ(DeviceProfile::fromCommandLine({"app", "--device", "nonsense"}),
              DeviceProfile::defaultProfile());
    EXPECT_EQ(DeviceProfile::fromCommandLine({"app"}), DeviceProfile::defaultProfile());
}

} // namespace
} // namespace kestrune
