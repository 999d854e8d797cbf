#include "ui/string_valid.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <cmath>

namespace kestrune {

namespace {

// Whole-text match, as a "SELF MATCHES" predicate does.
bool matchesWhole(const QString &text, const QString &pattern) {
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

// Stands in for "no bound" in the measurements; the largest float would overflow the
// layout arithmetic.
constexpr qreal kUnbounded = 1.0e7;

} // namespace

bool isValidPhoneNum(const QString &text) {
    // ASCII digits only: \d would also admit other scripts' digits, and the comma that
    // once stood in the 18x class is not part of any phone number.
    return matchesWhole(
        text, QStringLiteral("((13[0-9])|(147)|(15[0-35-9])|(17[0-9])|(18[0-9]))[0-9]{8}"));
}

bool isValidWithMinLenth(const QString &text, int minLength, int maxLength, bool containChinese,
                         bool firstCannotBeDigtal) {
    const QString first = firstCannotBeDigtal ? QStringLiteral("[a-zA-Z_]") : QString();
    const QString ideographs = containChinese ? QStringLiteral("\\x{4E00}-\\x{9FA5}") : QString();
    const int lower = firstCannotBeDigtal ? minLength - 1 : minLength;
    const int upper = firstCannotBeDigtal ? maxLength - 1 : maxLength;
    if (lower < 0 || upper < lower)
        return false; // a pattern with such bounds matches nothing
    return matchesWhole(
        text,
        QStringLiteral("%1[%2A-Za-z0-9_]{%3,%4}").arg(first, ideographs).arg(lower).arg(upper));
}

bool isValidCarNo(const QString &text) {
    return matchesWhole(text, QStringLiteral("[A-Za-z][A-Za-z_0-9]{5}"));
}

QSizeF getSizeWithFont(const QString &text, const QFont &font, const QSizeF &bounds) {
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(font);
    const qreal boundWidth = std::min(bounds.width(), kUnbounded);
    const qreal boundHeight = std::min(bounds.height(), kUnbounded);
    const QRectF measured =
        metrics.boundingRect(QRectF(0, 0, boundWidth, boundHeight),
                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return QSizeF(std::min(std::ceil(measured.width()), bounds.width()),
                  std::min(std::ceil(measured.height()), bounds.height()));
}

qreal getHeightWithFont(const QString &text, const QFont &font, qreal width) {
    return getSizeWithFont(text, font, QSizeF(width, kUnbounded)).height();
}

qreal getWidthWithFont(const QString &text, const QFont &font, qreal height) {
    return getSizeWithFont(text, font, QSizeF(kUnbounded, height)).width();
}

} // namespace kestrune
