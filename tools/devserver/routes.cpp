#include "tools/devserver/routes.h"

#include "tools/devserver/api_routes.h"
#include "tools/devserver/geocoder_route.h"

namespace kestrune::devserver {

void registerAllRoutes(DevHttpServer &server, DataStore &store) {
    registerApiRoutes(server, store);
    registerContentRoutes(server, store);
    registerGeocoderRoute(server);
}

} // namespace kestrune::devserver
