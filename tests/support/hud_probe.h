#pragma once

// What the screen tests ask of the HUDs laid over a view.

#include <QList>
#include <QWidget>

#include "platform/hud.h"

namespace kestrune::test {

// Whether the spinner of a request in flight covers the view (one fading out does not count).
inline bool spinnerShows(const QWidget *view) {
    for (const Hud *hud : Hud::hudsIn(view)) {
        if (hud->mode() == Hud::Mode::Spinner && !hud->isHiding())
            return true;
    }
    return false;
}

} // namespace kestrune::test
