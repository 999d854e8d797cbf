#pragma once

namespace kestrune::devserver {

class DevHttpServer;
class DataStore;

// Every route of the local server, registered in one place (routes.cpp): add a line there
// for a new group of endpoints.
void registerAllRoutes(DevHttpServer &server, DataStore &store);

} // namespace kestrune::devserver
