#pragma once

// The endpoints that hash a password: login, registration, password change and reset. The
// hashing runs on a few worker threads, so the rest of the server keeps answering; wrong
// passwords (at a login or a password change) and resets are slowed down per account and
// per address.

namespace kestrune::devserver {

class DevHttpServer;
class DataStore;

void registerPasswordRoutes(DevHttpServer &server, DataStore &store);

} // namespace kestrune::devserver
