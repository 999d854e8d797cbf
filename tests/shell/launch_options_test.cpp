/*
 * Checks parseLaunchOptions, which fills a LaunchOptions with the device string and a settings map
 * keyed by option name without dashes. It reports failure, including a help request, through a
 * false result and text in the error argument.
 */
#include "shell/launch_options.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST(LaunchOptions, OneParserForTheDeviceAndTheServerSettings) {
    LaunchOptions options;
    QString error;
    ASSERT_TRUE(parseLaunchOptions({"kestrune", "--device", "414x736", "--server=10.0.0.2:8080",
                                    "--push-gateway", "ws://h/push/ws"},
                                   &options, &error))
        << error.toStdString();
    EXPECT_EQ(options.device, QStringLiteral("414x736"));
    // Both the =value form and the separate-argument form are accepted; an option not given leaves
    // no key at all.
    EXPECT_EQ(options.settings.value(QStringLiteral("server")), QStringLiteral("10.0.0.2:8080"));
    EXPECT_EQ(options.settings.value(QStringLiteral("push-gateway")),
              QStringLiteral("ws://h/push/ws"));
    EXPECT_FALSE(options.settings.contains(QStringLiteral("geocoder")));

    // Reusing the same options object shows that parsing clears earlier results instead of merging
    // into them.
    ASSERT_TRUE(parseLaunchOptions({"kestrune"}, &options, &error));
    EXPECT_TRUE(options.device.isEmpty());
    EXPECT_TRUE(options.settings.isEmpty());
}

TEST(LaunchOptions, BadArgumentsAreRefusedWithAMessage) {
    const QStringList bad[] = {
        {"kestrune", "--colour=red"},
        {"kestrune", "--device"},
        {"kestrune", "stray"},
    };
    for (const QStringList &arguments : bad) {
        LaunchOptions options;
        QString error;
        EXPECT_FALSE(parseLaunchOptions(arguments, &options, &error))
            << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty()) << arguments.join(' ').toStdString();
    }
    LaunchOptions options;
    QString help;
    // Help also returns false; its text comes back through the error argument.
    EXPECT_FALSE(parseLaunchOptions({"kestrune", "--help"}, &options, &help));
    EXPECT_TRUE(help.contains(QStringLiteral("--device")));
    EXPECT_TRUE(help.contains(QStringLiteral("--server")));
}

} // namespace
} // namespace kestrune::test
