// The settings file: the same INI text as before, and a full disk never replaces it with a
// short file.
#include "platform/safe_settings_format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/small_file_system.h"

namespace kestrune::test {
namespace {

// Reads a whole file, or yields the marker text "<missing>" when it cannot be opened, so a file
// that is absent never compares equal to one that is empty.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The samples cover a plain string, a bool, an int inside a group, text with '=', ';' and quotes
// that INI has to escape, a list with an empty entry, and bytes with a NUL and 0xff; sync() puts
// them on disk before the caller looks at the file.
void writeSamples(QSettings &settings) {
    settings.setValue(QStringLiteral("loginName"), QStringLiteral("13800138000"));
    settings.setValue(QStringLiteral("LoginStatus"), true);
    settings.setValue(QStringLiteral("guide/version"), 513);
    settings.setValue(QStringLiteral("General/title"), QStringLiteral("车辆采集 = 缓存; \"引号\""));
    settings.setValue(QStringLiteral("recent"), QStringList{QStringLiteral("粤B12345"), QString()});
    settings.setValue(QStringLiteral("binding"), QByteArray("\x00\x01\xff", 3));
    settings.sync();
}

TEST(SafeSettingsFormat, WritesTheSameIniTextAndReadsOldFiles) {
    QTemporaryDir folder;
    const QString safePath = folder.filePath(QStringLiteral("safe.conf"));
    const QString iniPath = folder.filePath(QStringLiteral("ini.conf"));
    {
        QSettings safe(safePath, safeSettingsFormat());
        writeSamples(safe);
        ASSERT_EQ(safe.status(), QSettings::NoError);
        QSettings ini(iniPath, QSettings::IniFormat);
        writeSamples(ini);
    }
    // Both QSettings objects were destroyed at the closing brace above, so each has flushed its
    // file before the bytes are compared.
    EXPECT_EQ(contentsOf(safePath), contentsOf(iniPath));

    // A file an earlier version wrote reads back whole.
    const QSettings read(iniPath, safeSettingsFormat());
    EXPECT_EQ(read.value(QStringLiteral("guide/version")).toInt(), 513);
    EXPECT_EQ(read.value(QStringLiteral("General/title")).toString(),
              QStringLiteral("车辆采集 = 缓存; \"引号\""));
    EXPECT_EQ(read.value(QStringLiteral("recent")).toStringList(),
              (QStringList{QStringLiteral("粤B12345"), QString()}));
    EXPECT_EQ(read.value(QStringLiteral("binding")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(read.value(QStringLiteral("LoginStatus")).toBool());
}

// Takes every free byte of the file system the folder is on but `spare`, so that a new
// file fits in part.
void fillUp(const QString &folder, qint64 spare) {
    // Unbuffered, so each write() reaches the file system at once and the first short count is the
    // moment the disk is full.
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'f');
    // The loop ends on the first write that is short or fails, which here means no free space is
    // left.
    while (filler.write(block) == block.size()) {
    }
    // Shrinking the filler by `spare` frees that many bytes again; an assertion inside a void
    // helper only returns from it, so the caller goes on after a failed fill.
    ASSERT_TRUE(filler.resize(filler.size() - spare));
}

TEST(SafeSettingsFormat, AFullDiskKeepsTheOldFileAndReportsIt) {
    SmallFileSystem disk(128 * 1024);
    if (!canMountFileSystems())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.isMounted()) << disk.reason().toStdString();
    const QString path = QDir(disk.path()).filePath(QStringLiteral("Kestrune.conf"));
    {
        QSettings settings(path, safeSettingsFormat());
        writeSamples(settings);
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    const QByteArray before = contentsOf(path);
    // Leaves 8192 bytes free: room for part of a new settings file but not for the 40000-character
    // note added below.
    fillUp(disk.path(), 8192);

    QSettings settings(path, safeSettingsFormat());
    settings.setValue(QStringLiteral("note"), QString(40000, QLatin1Char('x')));
    settings.sync();
    // The safe format reports the write that did not fit as AccessError, rather than leaving a
    // cut-off file in place.
    EXPECT_EQ(settings.status(), QSettings::AccessError);
    EXPECT_EQ(contentsOf(path), before);
    // Read with the plain INI format, so this shows the surviving file is still ordinary INI text
    // with its old values.
    const QSettings again(path, QSettings::IniFormat);
    EXPECT_EQ(again.value(QStringLiteral("loginName")).toString(), QStringLiteral("13800138000"));
}

} // namespace
} // namespace kestrune::test
