#pragma once

// A back button any screen can put in its navigation bar.

class QPushButton;

namespace kestrune {

class ViewController;

// A new bar button "返回" (bold 18-point white) that pops the screen.
QPushButton *backButton(ViewController *screen);
// Pops the screen from its navigation stack, animated.
void goBack_Swizzle(ViewController *screen);

} // namespace kestrune
