#pragma once

// A screen that shows each shared widget so a person can try them: start the application
// with "--gallery".

#include <QStringList>

namespace kestrune {

class ViewController;

bool galleryRequested(const QStringList &arguments);
// A navigation stack whose root lists the widget families.
ViewController *makeGalleryViewController();

} // namespace kestrune
