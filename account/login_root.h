#pragma once

// Puts a new login screen in a new navigation stack at the root of a window; the old stack
// (every screen on it and the screen kept in its slot) is released from the event loop, so
// a screen may call this about itself. The application delegate's setupLoginController,
// the password change and the log-out all end here.

class QWidget;

namespace kestrune {

class AppWindow;

void installLoginRoot(AppWindow *window);
// The same for the window that shows `view` (nothing when it is on no application window).
void installLoginRootFrom(QWidget *view);

} // namespace kestrune
