/*
 * Resolves the test folders from environment variables with fallbacks: shared data from
 * KESTRUNE_SHARED_DATA or a relative ../shared/data, artifacts from KESTRUNE_ARTIFACTS or a folder
 * under the system temp, and the private home only from KESTRUNE_TEST_HOME.
 */
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFileInfo>

namespace kestrune::test {

QString sharedDataPath(const QString &relative) {
    QString root = qEnvironmentVariable("KESTRUNE_SHARED_DATA");
    if (root.isEmpty())
        root = QStringLiteral("../shared/data");
    // An empty relative path gives the root folder itself.
    return relative.isEmpty() ? root : QDir(root).filePath(relative);
}

QString artifactPath(const QString &fileName) {
    QString root = qEnvironmentVariable("KESTRUNE_ARTIFACTS");
    if (root.isEmpty())
        root = QDir::temp().filePath(QStringLiteral("kestrune-artifacts"));
    const QString path = QDir(root).filePath(fileName);
    // The parent of the file is created, so fileName may hold subfolders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString privateHome() {
    return qEnvironmentVariable("KESTRUNE_TEST_HOME");
}

} // namespace kestrune::test
