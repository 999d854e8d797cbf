#pragma once

// Parsing of multipart/form-data request bodies.

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrune::devserver {

struct FormPart {
    QString name;
    std::optional<QString> fileName; // present for file parts
    QByteArray contentType;          // empty when the part has none
    QByteArray body;
};

// The boundary of a "multipart/form-data; boundary=..." content type, empty if none.
QByteArray boundaryOf(const QByteArray &contentType);

// The parts of a body, or none when it is malformed.
std::optional<QList<FormPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary);

} // namespace kestrune::devserver
