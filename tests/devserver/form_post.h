#pragma once

// Sends multipart forms to the local server the way the application does, and reads the
// JSON answer, for tests of the server itself.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include "tests/support/dev_server.h"

namespace kestrune::test {

struct FormFile {
    QString name;     // the part's name ("img1")
    QString fileName; // the file name it claims
    QByteArray bytes;
};

// A multipart/form-data body with its content type.
struct Form {
    QByteArray contentType;
    QByteArray body;
};
Form makeForm(const QList<QPair<QString, QString>> &fields, const QList<FormFile> &files = {});

// The bytes of an HTTP/1.1 POST of the form to the path, for tests that talk over a socket
// of their own.
QByteArray httpPost(const QString &path, const Form &form);

// POSTs the form to the path ("/kvrx/User/Login.do"); the answer's JSON object (empty when
// it is not JSON) and the HTTP status.
QJsonObject postForm(const DevServer &server, const QString &path,
                     const QList<QPair<QString, QString>> &fields,
                     const QList<FormFile> &files = {}, int *status = nullptr);

// The demo account's login form, or another user's.
QList<QPair<QString, QString>> loginFields(const QString &userName, const QString &password);

} // namespace kestrune::test
