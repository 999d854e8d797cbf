#pragma once

// Input checks applied before anything is sent, and text measurements used to size labels.

#include <QFont>
#include <QSizeF>
#include <QString>

namespace kestrune {

// A mainland mobile number: 13x, 147, 15x (x not 4), 17x or 18x, then eight ASCII digits.
bool isValidPhoneNum(const QString &text);

// minLength..maxLength characters, each a Latin letter, an ASCII digit or '_' (or an
// ideograph U+4E00..U+9FA5 when containChinese); with firstCannotBeDigit the first character
// must be a Latin letter or '_'.
bool isValidWithMinLenth(const QString &text, int minLength, int maxLength, bool containChinese,
                         bool firstCannotBeDigtal);

// A plate number without its province character: a Latin letter and five Latin letters,
// digits or underscores.
bool isValidCarNo(const QString &text);

// The size the text takes in the font, wrapped within the bounds; each side rounded up to
// whole points and kept within its bound. An empty text measures 0 x 0.
QSizeF getSizeWithFont(const QString &text, const QFont &font, const QSizeF &bounds);
qreal getHeightWithFont(const QString &text, const QFont &font, qreal width);
qreal getWidthWithFont(const QString &text, const QFont &font, qreal height);

} // namespace kestrune
