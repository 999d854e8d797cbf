#pragma once

#include <QString>

class QSettings;

namespace kestrune {

// The application's short version text (the guide shows again when it changes).
QString runningAppVersion();

// Whether the first-run guide is due: the stored "version" differs as text from the running
// one (also when none is stored). When due, the running version is stored under "version".
bool takeFirstRunGuideDecision(QSettings &settings, const QString &runningVersion);

} // namespace kestrune
