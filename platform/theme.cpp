/*
 * Free functions that build the shared font and named colours. Each call returns a fresh value, so
 * callers may change the result freely.
 */
#include "platform/theme.h"

#include <QStringList>

#include <cmath>

namespace kestrune {

QFont systemFont(qreal pointSize, QFont::Weight weight) {
    QFont font;
    // A CJK-capable sans first, so Chinese and Latin text share one look.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("DejaVu Sans")});
    // Points map to whole pixels with a floor of 1, so 16.6 gives 17 and 0.2 gives 1 rather than
    // an invalid size of 0.
    font.setPixelSize(std::max(1, int(std::lround(pointSize))));
    font.setWeight(weight);
    return font;
}

QFont boldSystemFont(qreal pointSize) {
    return systemFont(pointSize, QFont::Bold);
}

QColor greyColor() {
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}
QColor lightGreyColor() {
    // Two thirds of full intensity, which is about 170 of 255 per channel.
    return QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
}
QColor darkGreyColor() {
    return QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
}
QColor orangeColor() {
    return QColor::fromRgbF(1.0f, 0.5f, 0.0f);
}
QColor redColor() {
    return QColor::fromRgbF(1.0f, 0.0f, 0.0f);
}
QColor greenColor() {
    return QColor::fromRgbF(0.0f, 1.0f, 0.0f);
}
QColor whiteColor() {
    return QColor(255, 255, 255);
}
QColor blackColor() {
    return QColor(0, 0, 0);
}
QColor themeColor() {
    return QColor(0x2a, 0xac, 0xff);
}
QColor clearColor() {
    return QColor(0, 0, 0, 0);
}

} // namespace kestrune
