/*
 * integerValueOfCode turns whatever JSON type "code" has into an integer, saturating rather than
 * overflowing. handleResponse compares that integer with 1 and builds the reply error otherwise.
 */
#include "net/reply_convention.h"

#include <cmath>
#include <limits>

#include <QJsonObject>

#include "net/app_settings.h"
#include "net/user_feedback.h"

namespace kestrune {
namespace {

// Skips leading whitespace and one sign, then reads digits until the first non-digit: "  -12ab"
// gives -12, and "abc" gives 0.
qint64 leadingInteger(const QString &text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        const int digit = text.at(i).unicode() - '0';
        // Tests before multiplying, so value * 10 + digit never passes the qint64 maximum; a
        // negative overflow yields the minimum.
        if (value > (limit - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : limit; // saturate
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

qint64 integerValueOfCode(const QJsonValue &code) {
    switch (code.type()) {
    case QJsonValue::Double: {
        const double number = std::trunc(code.toDouble());
        // The bounds keep the cast within qint64's range. Truncation is toward zero, so 1.9 gives
        // 1 and -1.9 gives -1.
        if (number >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (number <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(number);
    }
    case QJsonValue::String:
        return leadingInteger(code.toString());
    case QJsonValue::Bool:
        return code.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

std::optional<NetError> handleResponse(const JsonReply &reply, bool autoShowError) {
    qint64 code = 0;
    if (reply && reply->isObject())
        code = integerValueOfCode(reply->toObject().value(QStringLiteral("code")));
    if (code == 1)
        return std::nullopt;
    // A missing reply is passed as a null QJsonValue, which leaves the error without details.
    const NetError error =
        NetError::fromReply(appSettings().baseUrl(), code, reply ? *reply : QJsonValue());
    if (autoShowError)
        showError(error);
    return error;
}

} // namespace kestrune
