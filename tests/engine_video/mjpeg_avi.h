// A small video file for the tests: frames stored as JPEG images in an AVI container
// (Motion JPEG), which the media back end decodes.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace kestrune::test {

// Writes the frames (all of the first one's size) at the given frame rate. False when the
// file cannot be written.
bool WriteMjpegAvi(const QString &path, const QList<QImage> &frames, int framesPerSecond);

} // namespace kestrune::test
