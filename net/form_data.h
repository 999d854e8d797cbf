#pragma once

// How request parameters travel: each entry one text part of a multipart form-data body
// (or one query item of a GET), its value in its text form.

#include <QByteArray>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>

class QHttpMultiPart;
class QObject;

namespace kestrune {

// The text form of a parameter value in UTF-8: text as it stands, an integer (or a whole
// number) without a decimal point, other numbers in their shortest decimal form (single
// precision numbers to 7 significant digits), booleans as 1 or 0, bytes as they are,
// null as the empty text.
QByteArray formValueText(const QVariant &value);

// One text part per parameter (name = key); the caller owns the result.
QHttpMultiPart *buildFormData(const QVariantMap &params);

// Adds a file part (e.g. the photo) to a form built above.
void appendFilePart(QHttpMultiPart *form, const QString &name, const QString &fileName,
                    const QByteArray &contentType, const QByteArray &bytes);

QUrlQuery buildQuery(const QVariantMap &params);

} // namespace kestrune
