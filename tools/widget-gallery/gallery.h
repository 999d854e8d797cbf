#pragma once

// A screen that shows each shared widget so a person can try them (the program
// kestrune-widget-gallery).

namespace kestrune {
class ViewController;
} // namespace kestrune

namespace kestrune::gallery {

// A navigation stack whose root lists the widget families.
ViewController *makeGalleryViewController();

} // namespace kestrune::gallery
