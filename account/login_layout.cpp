/*
 * Places every rectangle from the screen width in points, chaining downwards: anchor, two fields,
 * toggle, login button, register button. For example, at w=320 the anchor spans 60–190, the fields
 * are at x=50 and y=200 and 240 with height 30, the toggle is at y=280, the login button is at
 * y=315 with height 40, and register is at y=370.
 */
#include "account/login_layout.h"

namespace kestrune {

LoginLayout loginLayout(const QSize &points, const QSize &pixels) {
    const double w = points.width();
    const double h = points.height();
    LoginLayout l;
    l.background = QRectF(0, 0, w, h);
    l.smallScreenBackground = pixels == QSize(640, 960);
    l.observesKeyboard = h < 500;
    const double anchorTop = pixels == QSize(1242, 2208) ? 130 : 60;
    l.anchor = QRectF((w - 120) / 2, anchorTop, 120, 130);
    for (int i = 0; i < 2; ++i)
        l.fields[i] =
            QRectF((w - 220) / 2, l.anchor.bottom() + 10 + i * (w / 320 * 40), 220, w / 320 * 30);
    const QRectF &password = l.fields[1];
    l.rememberToggle = QRectF(password.left(), password.bottom() + 10, 25, 25);
    // The label's width runs to the screen's right edge.
    l.rememberLabel = QRectF(l.rememberToggle.right() + 5, l.rememberToggle.top(),
                             w - l.rememberToggle.right(), l.rememberToggle.height());
    l.loginButton = QRectF(password.left(), l.rememberToggle.bottom() + 10, password.width(),
                           password.height() + 10);
    l.registerButton = QRectF(password.left(), l.loginButton.bottom() + 15, 50, password.height());
    return l;
}

} // namespace kestrune
