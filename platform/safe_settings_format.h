#pragma once

// The application's settings file stays the INI file it always was, but it is written the
// way every file the application keeps is written. The settings store hands the text to a
// save file whose short writes and failed flushes can pass unnoticed on a full disk, and
// then renames a truncated file over the good one. In this format the text (made by Qt's
// own INI writer, so the file is byte for byte what it was) is written with its count
// checked, flushed, synced and its size on disk compared before the store may rename it;
// any failure leaves the old file as it was and the store reports an access error.

#include <QSettings>

namespace kestrune {

// The format; registered on first use under the usual extension ".conf".
QSettings::Format safeSettingsFormat();

// Makes the format the default of every QSettings made without one. Call it once, before
// the first QSettings of the process.
void useSafeSettingsFormat();

} // namespace kestrune
