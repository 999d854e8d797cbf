#pragma once

// The look shared by every widget: the system font at a size in points and the platform's
// named colours.

#include <QColor>
#include <QFont>

namespace kestrune {

// The system font at a size in points (one point is one unit of widget geometry).
QFont systemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);
QFont boldSystemFont(qreal pointSize);

QColor greyColor();      // 50 % white
QColor lightGreyColor(); // two thirds white
QColor darkGreyColor();  // one third white
QColor orangeColor();    // red 1, green 0.5, blue 0
QColor redColor();
QColor greenColor();
QColor whiteColor();
QColor blackColor();
QColor clearColor(); // fully transparent

// The application's blue, "#2aacff": navigation bars, titles, buttons and progress.
QColor themeColor();

} // namespace kestrune
