/*
 * Free-function access to a navigation controller's kept-screen slot that tolerates null: a null
 * controller reads as no screen and ignores a set.
 */
#include "ui/navigation_ext.h"

#include "platform/navigation_controller.h"

namespace kestrune {

ViewController *hangViewController(const NavigationController *navigation) {
    return navigation ? navigation->hangViewController() : nullptr;
}

void setHangViewController(NavigationController *navigation, ViewController *screen) {
    if (navigation)
        navigation->setHangViewController(screen);
}

} // namespace kestrune
