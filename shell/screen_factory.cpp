#include "shell/screen_factory.h"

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
    return placeholder(QStringLiteral("车辆采集"));
}

ViewController *makeCartCacheViewController() {
    return placeholder(QStringLiteral("车辆缓存"));
}

ViewController *makeSetingViewController() {
    return placeholder(QStringLiteral("个人中心"));
}

} // namespace kestrune
