#pragma once

#include <functional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace kestrune {

// The one way the application writes a file it keeps. The bytes go to a temporary file in
// the same folder; every write's count is checked, the data is flushed and synced to disk,
// the size on disk is compared with what was meant, and only then is the temporary file
// renamed over `path`. Any failure removes the temporary file, leaves the old file exactly
// as it was and returns false with a reason in `errorText` (when given). A successful write
// also removes the temporary files that writers killed mid-write left beside `path`.
bool writeFileSafely(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);

// Appends bytes to a file (created 0600 when new) and syncs it; on any failure the file
// is cut back to its old length, so no partial record is left, and false is returned.
bool appendFileSafely(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);

// The text shown to the user when something could not be saved: the new data is lost,
// what was stored before is still there.
QString saveFailedTip();

// Test seam: replaces the system call that writes to the temporary file (same contract as
// ::write). An empty function restores the real one.
using SafeFileWriteCall = std::function<ssize_t(int fd, const void *data, size_t size)>;
void setSafeFileWriteCallForTesting(SafeFileWriteCall call);

} // namespace kestrune
