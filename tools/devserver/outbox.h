#pragma once

// The local server's stand-in for a text-message gateway: messages it "sends" (the
// temporary password of a reset) are appended, one JSON object a line, to outbox.jsonl in
// its data folder, which only the server's user can read. Tests read them back through
// /control/outbox.

#include <QJsonArray>
#include <QString>

namespace kestrune::devserver {

// Appends {"time", "to", "text"}; false (with the reason) when it is not on disk.
bool sendTextMessage(const QString &outboxPath, const QString &to, const QString &text,
                     QString *errorText = nullptr);

// The last messages of the outbox (at most maxCount), oldest first.
QJsonArray readOutbox(const QString &outboxPath, int maxCount = 1000);

// A temporary password that the application's own password check accepts.
QString temporaryPassword();

} // namespace kestrune::devserver
