/*
 * Turns parameter maps into request bodies. formValueText gives each value's text. FormData wraps
 * each entry in a multipart part under a random boundary, adding the map's entries in key order at
 * construction and then any file parts. buildQuery puts the same texts into a URL query instead.
 */
#include "net/form_data.h"

#include <cmath>

#include <QLocale>
#include <QRandomGenerator>

namespace kestrune {
namespace {

QByteArray quotedName(const QString &name) {
    // Quotes and line breaks would end the header value early.
    QString safe = name;
    // For example, the name a"b is sent as "a%22b".
    safe.replace(QLatin1Char('"'), QStringLiteral("%22"));
    safe.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
    safe.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
    return '"' + safe.toUtf8() + '"';
}

QByteArray doubleText(double number, int significantDigits) {
    // Whole finite numbers below 1e15 print as integers, so 3.0 gives "3" and -0.0 gives "0"; 1e15
    // itself takes the 'g' form, "1e+15".
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        return QByteArray::number(static_cast<qint64>(number));
    return QString::number(number, 'g', significantDigits).toUtf8();
}

} // namespace

QByteArray formValueText(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return QByteArray();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Float:
        // Widened to double, 0.1f is 0.100000001490116…; with 7 significant digits it prints as
        // "0.1".
        return doubleText(static_cast<double>(value.toFloat()), 7);
    case QMetaType::Double:
        return doubleText(value.toDouble(), QLocale::FloatingPointShortest);
    default:
        return value.toString().toUtf8();
    }
}

// In base 36 the random part is only letters and digits.
FormData::FormData(const QVariantMap &params) {
    // Random, so no value can contain it by chance; the same form as the usual senders'.
    m_boundary = "boundary_.oOo._" +
                 QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                 QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        appendPart("Content-Disposition: form-data; name=" + quotedName(it.key()) + "\r\n",
                   formValueText(it.value()));
}

void FormData::appendFilePart(const QString &name, const QString &fileName,
                              const QByteArray &contentType, const QByteArray &bytes) {
    appendPart("Content-Disposition: form-data; name=" + quotedName(name) + "; filename=" +
                   quotedName(fileName) + "\r\nContent-Type: " + contentType + "\r\n",
               bytes);
}

void FormData::appendPart(const QByteArray &headers, const QByteArray &bytes) {
    // Headers passed in end with CRLF, so the CRLF added here makes the empty line that separates
    // them from the bytes.
    m_parts += "--" + m_boundary + "\r\n" + headers + "\r\n" + bytes + "\r\n";
}

QByteArray FormData::contentType() const {
    return "multipart/form-data; boundary=\"" + m_boundary + '"';
}

QByteArray FormData::body() const {
    // The closing boundary is added to a copy, so body() may be called again after more parts.
    return m_parts + "--" + m_boundary + "--\r\n";
}

// Key and value are each percent-encoded before addQueryItem, the value taken from its
// formValueText form, so true is sent as 1.
QUrlQuery buildQuery(const QVariantMap &params) {
    QUrlQuery query;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(it.key())),
                           QString::fromUtf8(QUrl::toPercentEncoding(
                               QString::fromUtf8(formValueText(it.value())))));
    return query;
}

} // namespace kestrune
