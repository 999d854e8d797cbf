#pragma once

// The demo content the local server starts with: one account, a four-level department
// tree, three adverts with their images, and an avatar.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace kestrune::devserver {

struct DemoAccount {
    qint64 userId;
    QString userName;
    QString password;
    QJsonObject profile; // the upper-case profile record
};

// User name "13800138000", password "kestrune" (see the README).
DemoAccount demoAccount();

QJsonObject demoDeptDocument();

// The advert list; links point back to this server ("host:port").
QJsonArray demoAdverts(const QString &host);

// Draws the advert and avatar images into the folder where they are missing.
void writeDemoImages(const QString &folder);

// A small page for an advert's link.
QByteArray advertPage(int number);

} // namespace kestrune::devserver
