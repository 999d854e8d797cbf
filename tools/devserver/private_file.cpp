/*
 * Restricts a folder tree to its owner: the folder becomes 0700, then a recursive walk that
 * includes hidden and system entries sets folders to 0700 and files to 0600.
 */
#include "tools/devserver/private_file.h"

#include <sys/stat.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kestrune::devserver {

void makePrivate(const QString &folder) {
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // chmod follows links, so skipping them leaves link targets untouched.
        if (info.isSymLink())
            continue;
        ::chmod(QFile::encodeName(path).constData(), info.isDir() ? 0700 : 0600);
    }
}

} // namespace kestrune::devserver
