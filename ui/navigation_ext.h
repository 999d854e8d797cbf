#pragma once

// The navigation stack's kept-screen slot: one screen that stays alive (with whatever it is
// doing) while it is off the stack. The slot owns its screen while it is off the stack; a
// pop never destroys a screen the slot holds; emptying or replacing the slot destroys the
// old screen only when it is not on the stack.

namespace kestrune {

class NavigationController;
class ViewController;

ViewController *hangViewController(const NavigationController *navigation);
void setHangViewController(NavigationController *navigation, ViewController *screen);

} // namespace kestrune
