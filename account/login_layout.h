#pragma once

#include <QRectF>
#include <QSize>

namespace kestrune {

// Where the login screen puts its controls on a screen of the given size in points and
// pixels (exact, before rounding to widget geometry). Everything hangs from an unseen
// anchor 120x130 centred at the top, lower on a 1242 by 2208 screen.
struct LoginLayout {
    QRectF background;
    QRectF anchor;
    QRectF fields[2]; // user name, password
    QRectF rememberToggle;
    QRectF rememberLabel;
    QRectF loginButton;
    QRectF registerButton;
    bool smallScreenBackground = false; // 640 by 960: "iPhone4_start"
    bool observesKeyboard = false;      // screens under 500 points high
};

LoginLayout loginLayout(const QSize &points, const QSize &pixels);

} // namespace kestrune
