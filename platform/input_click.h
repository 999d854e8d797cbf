#pragma once

// The short click a custom keyboard plays when a key is touched. It sounds only where an
// audio output exists; clickCount() counts every request (for tests).

namespace kestrune {

void playInputClick();
int inputClickCount();

} // namespace kestrune
