/*
 * Creates the screens the home grid pushes; each call returns a new controller.
 */
#include "shell/screen_factory.h"

#include "account/seting_view_controller.h"
#include "collection/cart_cache_view_controller.h"
#include "collection/carting_upload_view_controller.h"
#include "platform/view_controller.h"

namespace kestrune {

ViewController *makeCartingUploadViewController() {
    // The cache-list factory is registered before the first collection screen exists, and again on
    // each call.
    CartingUploadViewController::setCacheListFactory(makeCartCacheViewController);
    return new CartingUploadViewController;
}

ViewController *makeCartCacheViewController() {
    return new CartCacheViewController;
}

ViewController *makeSetingViewController() {
    return new SetingViewController;
}

} // namespace kestrune
