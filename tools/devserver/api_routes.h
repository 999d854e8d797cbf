#pragma once

namespace kestrune::devserver {

class DevHttpServer;
class DataStore;

// The application server's endpoints under /kvrx/ but the password ones (password_routes.h),
// and the department document.
void registerApiRoutes(DevHttpServer &server, DataStore &store);
// Advert and avatar images under /imgs/ and the advert pages under /pages/.
void registerContentRoutes(DevHttpServer &server, DataStore &store);
// /control/: test switches, reset and the read-backs of received requests and of the
// outbox; offered only when the server runs for tests.
void registerControlRoutes(DevHttpServer &server, DataStore &store);

} // namespace kestrune::devserver
