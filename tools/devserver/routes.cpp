/*
 * Registers every route group on the server, password routes first and the geocoder last; the
 * geocoder route is the only one registered without the data store.
 */
#include "tools/devserver/routes.h"

#include "tools/devserver/api_routes.h"
#include "tools/devserver/geocoder_route.h"
#include "tools/devserver/password_routes.h"

namespace kestrune::devserver {

void registerAllRoutes(DevHttpServer &server, DataStore &store) {
    registerPasswordRoutes(server, store);
    registerApiRoutes(server, store);
    registerContentRoutes(server, store);
    registerGeocoderRoute(server);
}

} // namespace kestrune::devserver
