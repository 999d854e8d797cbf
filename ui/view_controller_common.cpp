/*
 * Creates a navigation-bar back button and the pop action it triggers; the button calls
 * goBack_Swizzle through a guarded pointer to its screen.
 */
#include "ui/view_controller_common.h"

#include <QPointer>
#include <QPushButton>

#include "platform/navigation_controller.h"
#include "platform/navigation_item.h"
#include "platform/theme.h"

namespace kestrune {

QPushButton *backButton(ViewController *screen) {
    QPushButton *button = NavigationItem::makeTextButton(QStringLiteral("返回"));
    button->setFont(boldSystemFont(18));
    // The guard turns a click after the screen has been destroyed into a no-op.
    QPointer<ViewController> guard(screen);
    QObject::connect(button, &QPushButton::clicked, button, [guard] {
        if (guard)
            goBack_Swizzle(guard);
    });
    return button;
}

void goBack_Swizzle(ViewController *screen) {
    if (!screen)
        return;
    NavigationController *navigation = screen->navigationController();
    // Pops only when the screen is on top of its stack, so a repeated tap during the pop animation
    // cannot remove a different screen.
    if (navigation && navigation->topViewController() == screen)
        navigation->popViewControllerAnimated(true);
}

} // namespace kestrune
