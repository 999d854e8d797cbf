#pragma once

// Files of the local server's data folder: readable by the server's user only (folders
// 0700, files 0600), and written so that a full disk or a crash never leaves a short file
// behind a name.

#include <QByteArray>
#include <QString>

namespace kestrune::devserver {

// Writes the whole file under a temporary name in the same folder (every write's count
// checked), syncs it, renames it over the path and syncs the folder. On failure nothing
// is left at the path that was not there before, and the reason goes to errorText.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);

// Appends bytes to a file (made 0600 when new) and syncs it; false when not all of it is
// on disk.
bool appendPrivateFile(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);

// Makes the folder 0700 and everything under it 0700 (folders) or 0600 (files).
void makePrivate(const QString &folder);

} // namespace kestrune::devserver
