#pragma once

// Where overlays (alerts, sheets, popups, pickers) go when no host is given: the key window.

class QWidget;

namespace kestrune {

QWidget *overlayHost();
// Puts an overlay over the whole host and shows it above everything else there.
void addOverlayTo(QWidget *host, QWidget *overlay);

} // namespace kestrune
