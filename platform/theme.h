#pragma once

// The look shared by every widget: the system font at a size in points and the platform's
// named colours.

#include <QColor>
#include <QFont>

namespace kestrune {

// The system font at a size in points (one point is one unit of widget geometry).
QFont systemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);
QFont boldSystemFont(qreal pointSize);

namespace colors {
QColor grey();      // 50 % white
QColor lightGrey(); // two thirds white
QColor darkGrey();  // one third white
QColor orange();    // red 1, green 0.5, blue 0
QColor red();
QColor green();
QColor white();
QColor black();
QColor clear(); // fully transparent
} // namespace colors

} // namespace kestrune
