#include "platform/theme.h"

#include <QStringList>

#include <cmath>

namespace kestrune {

QFont systemFont(qreal pointSize, QFont::Weight weight) {
    QFont font;
    // A CJK-capable sans first, so Chinese and Latin text share one look.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(std::max(1, int(std::lround(pointSize))));
    font.setWeight(weight);
    return font;
}

QFont boldSystemFont(qreal pointSize) {
    return systemFont(pointSize, QFont::Bold);
}

namespace colors {
QColor grey() {
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}
QColor lightGrey() {
    return QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
}
QColor darkGrey() {
    return QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
}
QColor orange() {
    return QColor::fromRgbF(1.0f, 0.5f, 0.0f);
}
QColor red() {
    return QColor::fromRgbF(1.0f, 0.0f, 0.0f);
}
QColor green() {
    return QColor::fromRgbF(0.0f, 1.0f, 0.0f);
}
QColor white() {
    return QColor(255, 255, 255);
}
QColor black() {
    return QColor(0, 0, 0);
}
QColor clear() {
    return QColor(0, 0, 0, 0);
}
} // namespace colors

} // namespace kestrune
