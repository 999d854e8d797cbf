#pragma once

namespace kestrune::devserver {

class DevHttpServer;
class DataStore;

// Every route of the local server, registered in one place (routes.cpp): add a line there
// for a new group of endpoints. The test routes under /control/ are added only when the
// server is started with --test-control (registerControlRoutes in api_routes.h).
void registerAllRoutes(DevHttpServer &server, DataStore &store);

} // namespace kestrune::devserver
