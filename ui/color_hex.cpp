#include "ui/color_hex.h"

#include <QRandomGenerator>

namespace kestrune {

namespace {

// Reads a two-character pair as far as it begins with hex digits ("1G" reads as 1); a
// pair that starts with anything else reads as 0.
int readHexPair(QStringView pair) {
    int value = 0;
    for (QChar c : pair) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QColor colorWithHexString(const QString &text) {
    const QColor clear(0, 0, 0, 0);
    QString s = text.trimmed().toUpper();
    if (s.size() < 6)
        return clear;
    if (s.startsWith(QLatin1String("0X")))
        s.remove(0, 2);
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    if (s.size() != 6)
        return clear;
    const QStringView v(s);
    return QColor(readHexPair(v.mid(0, 2)), readHexPair(v.mid(2, 2)), readHexPair(v.mid(4, 2)));
}

QColor randomColor() {
    auto component = [] { return QRandomGenerator::global()->bounded(255) / 255.0; };
    return QColor::fromRgbF(component(), component(), component(), 1.0);
}

} // namespace kestrune
