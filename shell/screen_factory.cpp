#include "shell/screen_factory.h"

#include "account/seting_view_controller.h"
#include "collection/carting_upload_view_controller.h"
#include "platform/view_controller.h"

namespace kestrune {

namespace {

ViewController *placeholder(const QString &title) {
    auto *screen = new ViewController;
    screen->setTitle(title);
    return screen;
}

} // namespace

ViewController *makeCartingUploadViewController() {
    CartingUploadViewController::setCacheListFactory(makeCartCacheViewController);
    return new CartingUploadViewController;
}

ViewController *makeCartCacheViewController() {
    return placeholder(QStringLiteral("车辆缓存"));
}

ViewController *makeSetingViewController() {
    return new SetingViewController;
}

} // namespace kestrune
