#pragma once

// How request parameters travel: each entry one text part of a multipart form-data body
// (or one query item of a GET), its value in its text form.

#include <QByteArray>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>

namespace kestrune {

// The text form of a parameter value in UTF-8: text as it stands, an integer (or a whole
// number) without a decimal point, other numbers in their shortest decimal form (single
// precision numbers to 7 significant digits), booleans as 1 or 0, bytes as they are,
// null as the empty text.
QByteArray formValueText(const QVariant &value);

// A multipart form-data body built in memory: one text part per parameter (name = key),
// then any file parts. The bytes are whole before the request starts, so the request can
// be sent from a device that refuses to rewind (see OneShotBody).
class FormData {
public:
    explicit FormData(const QVariantMap &params);

    // Adds a file part (e.g. the photo) after the text parts.
    void appendFilePart(const QString &name, const QString &fileName, const QByteArray &contentType,
                        const QByteArray &bytes);

    // The request's Content-Type header value, with the boundary.
    QByteArray contentType() const;
    // The whole body, closing boundary included.
    QByteArray body() const;

private:
    void appendPart(const QByteArray &headers, const QByteArray &bytes);

    QByteArray m_boundary;
    QByteArray m_parts;
};

QUrlQuery buildQuery(const QVariantMap &params);

} // namespace kestrune
