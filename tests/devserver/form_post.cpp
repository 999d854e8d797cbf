/*
 * Builds multipart/form-data bodies by hand and sends them to the test server, either as raw
 * HTTP/1.1 request bytes or through the server's call, with the reply read as JSON. makeForm is
 * the one place that lays out parts, and httpPost and postForm both take its Form, so the boundary
 * in the content type matches the body.
 */
#include "tests/devserver/form_post.h"

#include <QJsonDocument>

namespace kestrune::test {

Form makeForm(const QList<QPair<QString, QString>> &fields, const QList<FormFile> &files) {
    // The boundary is fixed, so no field value or file may contain this sequence, or its part
    // would end early.
    const QByteArray boundary = "kestrune-test-boundary-5c1d";
    Form form;
    form.contentType = "multipart/form-data; boundary=" + boundary;
    for (const auto &field : fields) {
        form.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                     field.first.toUtf8() + "\"\r\n\r\n" + field.second.toUtf8() + "\r\n";
    }
    for (const FormFile &file : files) {
        // Every file part claims image/jpeg, whatever its bytes are.
        form.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                     file.name.toUtf8() + "\"; filename=\"" + file.fileName.toUtf8() +
                     "\"\r\nContent-Type: image/jpeg\r\n\r\n" + file.bytes + "\r\n";
    }
    // The closing delimiter ends in two dashes; with no fields and no files the body is only this
    // line.
    form.body += "--" + boundary + "--\r\n";
    return form;
}

QByteArray httpPost(const QString &path, const Form &form) {
    return "POST " + path.toUtf8() +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + form.contentType +
           "\r\nContent-Length: " + QByteArray::number(form.body.size()) + "\r\n\r\n" + form.body;
}

QJsonObject postForm(const DevServer &server, const QString &path,
                     const QList<QPair<QString, QString>> &fields, const QList<FormFile> &files,
                     int *status) {
    const Form form = makeForm(fields, files);
    // A reply that is not a JSON object gives an empty object, so a missing "code" reads as 0.
    return QJsonDocument::fromJson(server.call("POST", path, form.body, status, form.contentType))
        .object();
}

QList<QPair<QString, QString>> loginFields(const QString &userName, const QString &password) {
    return {{QStringLiteral("username"), userName},
            {QStringLiteral("password"), password},
            {QStringLiteral("version"), QStringLiteral("V5.1.3.9")},
            {QStringLiteral("os"), QStringLiteral("iOS")}};
}

} // namespace kestrune::test
