#pragma once

// Getting a photo for a screen: a sheet offers "拍照" (with a camera) and "从相册选择", the
// picker runs with editing allowed, and the user's square crop goes to the screen's
// completion. Also scaling and saving images.

#include <functional>

#include <QImage>
#include <QSize>
#include <QString>

namespace kestrune {

class ViewController;

// Shows the sheet on the screen's window and keeps the completion on the screen (a new call
// replaces the one kept before). Cancelling the sheet or the picker calls nothing; a
// screen that went meanwhile is never called.
void getImagecompleted(ViewController *screen, std::function<void(const QImage &)> completed);

// What a tap on the sheet does: with a camera, 0 camera, 1 library, 2 cancel; without,
// 0 library, 1 cancel.
void actionSheetClickedButtonAtIndex(ViewController *screen, int index, bool hasCamera);

// The image stretched into a new image of exactly that size (scale 1); it distorts rather
// than crops.
QImage imageWithImageSimple(const QImage &image, const QSize &newSize);

// Writes the image's PNG encoding to the application's documents folder under the name,
// replacing an earlier file atomically. A name holding a path separator or "..", or an
// empty name, is refused.
bool saveImage(const QImage &image, const QString &name);
// The folder saveImage writes to.
QString documentsDirectory();

} // namespace kestrune
