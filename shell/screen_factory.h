#pragma once

// The screens the home grid opens that belong to other parts of the application. Until
// such a screen exists, an empty screen with its title stands in for it.

namespace kestrune {

class ViewController;

ViewController *makeCartingUploadViewController(); // vehicle collection
ViewController *makeCartCacheViewController();     // vehicle cache list (kept between visits)
ViewController *makeSetingViewController();        // personal centre

} // namespace kestrune
