#pragma once

namespace kestrune::devserver {

class DevHttpServer;

// GET /geocoder/reverse?lat=..&lon=..: a reverse geocoder for the local run and the tests,
// answering like the common "reverse" query with a made-up street address near the
// position ("display_name", "lat", "lon", "address"), or {"error": ...} without a position.
void registerGeocoderRoute(DevHttpServer &server);

} // namespace kestrune::devserver
