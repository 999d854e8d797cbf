/*
 * Both functions do nothing when given null.
 */
#include "account/login_root.h"

#include "account/login_view_controller.h"
#include "platform/app_window.h"
#include "platform/navigation_controller.h"

namespace kestrune {

void installLoginRoot(AppWindow *window) {
    if (window)
        window->setRootViewController(new NavigationController(new LoginViewController));
}

void installLoginRootFrom(QWidget *view) {
    // qobject_cast gives null when the view's top-level window is not an AppWindow, and nothing
    // happens then.
    if (view)
        installLoginRoot(qobject_cast<AppWindow *>(view->window()));
}

} // namespace kestrune
