#!/usr/bin/env bash
# Sets up, builds, starts the local server with its demo data and opens the application.
# The server listens on 127.0.0.1:${KESTRUNE_DEVSERVER_PORT:-8417} and keeps its data in
# ${XDG_DATA_HOME:-~/.local/share}/kestrune-devserver; it stops when the application exits.
# Extra arguments go to the application (e.g. --server=host:port to use another server,
# in which case no local server is started).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRUNE_BUILD:-$root/build}"
# Machines without a position receiver replay a short walk in Shenzhen from an NMEA log.
export KESTRUNE_NMEA_LOG="${KESTRUNE_NMEA_LOG:-$root/assets/location/futian-walk.nmea}"
# The picture library shows the shared street photos when they are there.
if [[ -z "${KESTRUNE_PHOTO_LIBRARY:-}" && -d "$root/../shared/data/scenes/general" ]]; then
    export KESTRUNE_PHOTO_LIBRARY="$root/../shared/data/scenes/general"
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"

for arg in "$@"; do
    if [[ "$arg" == --server=* ]]; then
        # Another server: no local one. The environment carries it too, so the address
        # holds whichever way the application reads its settings.
        KESTRUNE_SERVER="${arg#--server=}" exec "$build/shell/kestrune" "$@"
    fi
done

port="${KESTRUNE_DEVSERVER_PORT:-8417}"
data="${XDG_DATA_HOME:-$HOME/.local/share}/kestrune-devserver"
mkdir -p "$data"
portfile="$(mktemp)"
"$build/tools/devserver/kestrune-devserver" --data "$data" --port "$port" >"$portfile" &
server_pid=$!
cleanup() {
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    rm -f "$portfile"
}
trap cleanup EXIT

# The server prints its port once it listens.
for _ in $(seq 1 100); do
    [[ -s "$portfile" ]] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "The local server did not start (is port $port taken?)." >&2
        exit 1
    fi
    sleep 0.1
done
if [[ ! -s "$portfile" ]]; then
    echo "The local server did not report its port." >&2
    exit 1
fi
echo "Local server on 127.0.0.1:$port (data in $data); demo account 13800138000 / kestrune"

# The local server also plays the push gateway and the reverse geocoder.
KESTRUNE_SERVER="127.0.0.1:$port" \
    KESTRUNE_PUSH_GATEWAY="ws://127.0.0.1:$port/push/ws" \
    KESTRUNE_GEOCODER="http://127.0.0.1:$port/geocoder/" \
    "$build/shell/kestrune" "$@"
