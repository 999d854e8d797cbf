/*
 * Stands in for a text-message gateway and makes temporary passwords. sendTextMessage appends one
 * compact JSON object per line through appendFileSafely, and readOutbox reads the file back line
 * by line. temporaryPassword draws ten characters from the system random generator.
 */
#include "tools/devserver/outbox.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "platform/safe_file_writer.h"

namespace kestrune::devserver {

bool sendTextMessage(const QString &outboxPath, const QString &to, const QString &text,
                     QString *errorText) {
    // Local time at second precision.
    const QJsonObject message{{QStringLiteral("time"), QDateTime::currentDateTime().toString(
                                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                              {QStringLiteral("to"), to},
                              {QStringLiteral("text"), text}};
    return appendFileSafely(
        outboxPath, QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n', errorText);
}

QJsonArray readOutbox(const QString &outboxPath, int maxCount) {
    QFile file(outboxPath);
    QJsonArray messages;
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A file ending in '\n' splits into one empty piece at the end, hence the -1. Five messages
    // give six pieces, so with maxCount 3 reading starts at piece 2 and ends on the empty piece,
    // which is skipped. Lines that are not JSON objects are skipped, so fewer than maxCount may
    // come back.
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 1 - maxCount); i < lines.size(); ++i) {
        const QJsonDocument line = QJsonDocument::fromJson(lines.at(i));
        if (line.isObject())
            messages.append(line.object());
    }
    return messages;
}

QString temporaryPassword() {
    // No look-alike letters (0/O, 1/l/I), ten characters: about 58 bits.
    static const char kAlphabet[] = "23456789abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
    // The terminating NUL is excluded, so bounded(kSize) always indexes a letter.
    constexpr int kSize = int(sizeof kAlphabet) - 1;
    QString password;
    for (int i = 0; i < 10; ++i)
        password += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(kSize)]);
    return password;
}

} // namespace kestrune::devserver
