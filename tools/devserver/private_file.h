#pragma once

// The local server's data folder is readable by the server's user only. Its files are
// written through the application's safe writer (platform/safe_file_writer.h), whose
// files are created 0600.

#include <QString>

namespace kestrune::devserver {

// Makes the folder 0700 and everything under it 0700 (folders) or 0600 (files).
void makePrivate(const QString &folder);

} // namespace kestrune::devserver
