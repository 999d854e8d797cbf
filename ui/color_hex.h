#pragma once

// Colours from hexadecimal text ("#2aacff", "0xdddddd", "ededed").

#include <QColor>
#include <QString>

namespace kestrune {

// Six hex digits, optionally after "0x" and/or "#" (case-insensitive, white space trimmed).
// Anything else gives the clear colour (fully transparent black).
QColor colorWithHexString(const QString &text);

// Red, green and blue each a random integer 0..254 over 255, alpha 1.
QColor randomColor();

} // namespace kestrune
