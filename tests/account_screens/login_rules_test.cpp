/*
 * Checks two functions with no window or server. loginButtonEnabled decides from the two field
 * texts whether the login button may be tapped. loginLayout turns a screen size in points and in
 * pixels into the frames of the login screen's parts.
 */
#include "account/login_layout.h"
#include "account/login_rules.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(LoginButtonRule, BothFieldsNeedFourCharacters) {
    struct Case {
        const char16_t *name;
        const char16_t *password;
        bool enabled;
    };
    // The rows test each field on its own: a long password does not make up for a three-character
    // name, and a four-character name does not make up for a three-character password.
    const Case cases[] = {
        {u"", u"", false},        {u"abc", u"secret1", false},  {u"abcd", u"abc", false},
        {u"abcd", u"abcd", true}, {u"张三李四", u"1234", true}, {u"张三李", u"12345678", false},
        {u"😀😀", u"1234", true}, // two characters outside the BMP are four UTF-16 units
    };
    for (const Case &c : cases)
        EXPECT_EQ(loginButtonEnabled(QString::fromUtf16(c.name), QString::fromUtf16(c.password)),
                  c.enabled)
            << QString::fromUtf16(c.name).toStdString();
}

TEST(LoginLayout, ByDeviceProfile) {
    // Each call passes the size in points, then in pixels. The 320 by 480 and 320 by 568 pair
    // differ only in height, so height alone must decide the small-screen background and keyboard
    // observing.
    const LoginLayout small = loginLayout({320, 480}, {640, 960});
    const LoginLayout tall = loginLayout({320, 568}, {640, 1136});
    const LoginLayout plus = loginLayout({414, 736}, {1242, 2208});
    const LoginLayout mid = loginLayout({375, 667}, {750, 1334});

    EXPECT_TRUE(small.smallScreenBackground);
    EXPECT_FALSE(tall.smallScreenBackground);
    EXPECT_TRUE(small.observesKeyboard);
    EXPECT_FALSE(tall.observesKeyboard);

    EXPECT_EQ(small.anchor, QRectF(100, 60, 120, 130));
    EXPECT_EQ(small.fields[0], QRectF(50, 200, 220, 30));
    EXPECT_EQ(small.fields[1], QRectF(50, 240, 220, 30));
    EXPECT_EQ(small.rememberToggle, QRectF(50, 280, 25, 25));
    EXPECT_EQ(small.rememberLabel, QRectF(80, 280, 245, 25));
    EXPECT_EQ(small.loginButton, QRectF(50, 315, 220, 40));
    EXPECT_EQ(small.registerButton, QRectF(50, 370, 50, 30));

    // On 1242 by 2208 the fields start 70 points lower than on other screens.
    EXPECT_EQ(plus.anchor.top(), 130);
    EXPECT_DOUBLE_EQ(plus.fields[0].top() - mid.fields[0].top(), 70);
    EXPECT_DOUBLE_EQ(plus.fields[0].top(), 270);
    // The spacing scales with width: 414/320 × 40 = 51.75, so the second field starts at 321.75.
    EXPECT_DOUBLE_EQ(plus.fields[1].top(), 270 + 414.0 / 320 * 40);
    EXPECT_DOUBLE_EQ(plus.fields[0].height(), 414.0 / 320 * 30);
    EXPECT_DOUBLE_EQ(plus.fields[0].left(), (414 - 220) / 2.0);
}
