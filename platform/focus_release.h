#pragma once

// A phone has no focus chain. When a view that holds the keyboard focus goes away (an
// alert, the guide, a popup, a screen), Qt would hand the focus on to the next text field
// of what stays, with its text selected; the window takes it instead, so no field is
// focused until the user taps one.

class QWidget;

namespace kestrune {

// Call before `leaving` hides; does nothing unless it holds the focus.
void handFocusToWindow(QWidget *leaving);

} // namespace kestrune
