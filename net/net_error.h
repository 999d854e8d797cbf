#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

namespace kestrune {

// What every failure hands to callers: a server reply that failed the reply convention
// (domain = server base URL, code = the reply's code, details = the whole reply) or a
// transport failure (details always carry "NSLocalizedDescription", a readable text).
struct NetError {
    QString domain;
    qint64 code = 0;
    QVariantMap details;
    bool hasDetails = false; // a reply error for a missing or non-object reply has none

    static NetError transport(const QString &domain, qint64 code, const QString &description) {
        NetError e;
        e.domain = domain;
        e.code = code;
        e.details.insert(QStringLiteral("NSLocalizedDescription"), description);
        e.hasDetails = true;
        return e;
    }

    // A reply that failed the reply convention: details are the whole reply when it is an
    // object, none otherwise.
    static NetError fromReply(const QString &domain, qint64 code, const QJsonValue &reply) {
        NetError e;
        e.domain = domain;
        e.code = code;
        if (reply.isObject()) {
            e.details = reply.toObject().toVariantMap();
            e.hasDetails = true;
        }
        return e;
    }
};

} // namespace kestrune
