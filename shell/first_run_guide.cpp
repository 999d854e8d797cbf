#include "shell/first_run_guide.h"

#include <QSettings>

namespace kestrune {

QString runningAppVersion() {
    return QStringLiteral(KESTRUNE_VERSION);
}

bool takeFirstRunGuideDecision(QSettings &settings, const QString &runningVersion) {
    const QString key = QStringLiteral("version");
    const QVariant stored = settings.value(key);
    if (stored.isValid() && stored.toString() == runningVersion)
        return false;
    // The store saves this write on its own schedule.
    settings.setValue(key, runningVersion);
    return true;
}

} // namespace kestrune
