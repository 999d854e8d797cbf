/*
 * Registers a QSettings format whose reader and writer go through a scratch INI file in a
 * temporary folder, so Qt's own INI code parses and produces the text while this code controls how
 * bytes reach the real device. writeSettings checks the written count and, for a file device, also
 * flushes, syncs and compares the size on disk. A false return from either function reports the
 * failure to QSettings.
 */
#include "platform/safe_settings_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

namespace kestrune {
namespace {

const QString kScratchName = QStringLiteral("settings.ini");

// The INI text Qt's own writer makes of the keys, through a scratch file.
bool iniTextOf(const QSettings::SettingsMap &keys, QByteArray *text) {
    // The QTemporaryDir removes the scratch folder and its file when it goes out of scope.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString path = scratch.filePath(kScratchName);
    {
        // The inner block destroys this QSettings, so the scratch file is complete before it is
        // read back.
        QSettings ini(path, QSettings::IniFormat);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    QFile file(path);
    // An empty key map gives empty text, not a failure.
    if (!file.exists()) { // no keys: Qt writes no file
        text->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool readSettings(QIODevice &device, QSettings::SettingsMap &keys) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString path = scratch.filePath(kScratchName);
    {
        QFile file(path);
        const QByteArray text = device.readAll();
        // Written and flushed inside a block, so the file is closed before QSettings parses it.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
            return false;
    }
    const QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return false;
    for (const QString &key : ini.allKeys())
        keys.insert(key, ini.value(key));
    return true;
}

bool writeSettings(QIODevice &device, const QSettings::SettingsMap &keys) {
    QByteArray text;
    if (!iniTextOf(keys, &text))
        return false;
    if (device.write(text) != text.size())
        return false;
    auto *file = qobject_cast<QFileDevice *>(&device);
    // A device that is not a file has no descriptor to sync, so only the written count is checked.
    if (!file)
        return true;
    if (!file->flush())
        return false;
    const int fd = file->handle();
    struct stat info {};
    // Example: 312 bytes of text must leave st_size 312 after the sync.
    return fd >= 0 && ::fsync(fd) == 0 && ::fstat(fd, &info) == 0 &&
           info.st_size == off_t(text.size());
}

} // namespace

QSettings::Format safeSettingsFormat() {
    // A function-local static registers the format once; later calls return the same value.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readSettings, writeSettings);
    return format;
}

void useSafeSettingsFormat() {
    QSettings::setDefaultFormat(safeSettingsFormat());
}

} // namespace kestrune
