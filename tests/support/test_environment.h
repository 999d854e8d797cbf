#pragma once

#include <QString>

namespace kestrune::test {

// Labelled plate images shared with the engine work (read-only).
QString sharedDataPath(const QString &relative = QString());

// Where tests leave screenshots and reports for a reviewer; the folder is created.
QString artifactPath(const QString &fileName);

// The private folder that stands in for the user's home in this test process.
QString privateHome();

} // namespace kestrune::test
