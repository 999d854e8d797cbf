#pragma once

// Where the plate keyboard's keys lie, in points, on a keyboard as wide as the screen
// (W) and 216 high: k = (W - 18) / 10 is the width of a character key, every key is 50
// high, and the rows start at y 2, 56, 110 and 164.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace kestrune {

enum class PlateKeyboardPage { Province, Letter };
enum class PlateFunctionKey { Hide, Delete, Switch, Done };

struct PlateCharacterKey {
    QString title;
    QRectF frame;
};

struct PlateFunctionKeyFrame {
    PlateFunctionKey key;
    QRectF frame;
};

struct PlateKeyboardLayout {
    QList<PlateCharacterKey> characterKeys; // in page order
    QList<PlateFunctionKeyFrame> functionKeys;
};

inline constexpr qreal kPlateKeyboardHeight = 216;

// The 31 province characters in key order, and the 36 letter-page titles.
const QStringList &plateProvinceTitles();
const QStringList &plateLetterTitles();

PlateKeyboardLayout plateKeyboardLayout(qreal screenWidth, PlateKeyboardPage page);

// Which way the key-top balloon's stem sits under its body: 2 flush left (keys at the
// keyboard's left edge), 0 flush right (right edge), 1 centred.
int plateKeytopKind(PlateKeyboardPage page, int keyIndex);

} // namespace kestrune
