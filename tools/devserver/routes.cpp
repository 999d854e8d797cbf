#include "tools/devserver/routes.h"

#include "tools/devserver/api_routes.h"

namespace kestrune::devserver {

void registerAllRoutes(DevHttpServer &server, DataStore &store) {
    registerControlRoutes(server);
    registerApiRoutes(server, store);
    registerContentRoutes(server, store);
}

} // namespace kestrune::devserver
