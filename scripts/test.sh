#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [build-dir] [extra cmake args...]
# Tests run inside a private D-Bus session with an unlocked keyring, so the secure store
# is the real one and nothing touches the user's own keyring.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" "$@"
jobs="${KESTRUNE_JOBS:-$(nproc)}"
export KESTRUNE_BUILD="$build"
export KESTRUNE_JOBS="$jobs"
# The keyring daemon keeps its files in a folder of this run, so a keyring left by anything
# else (with another password) never keeps the test keyring locked.
keyring_home="$(mktemp -d)"
trap 'rm -rf "$keyring_home"' EXIT
export KESTRUNE_KEYRING_HOME="$keyring_home"
dbus-run-session -- bash -c '
    echo -n kestrune-test | XDG_DATA_HOME="$KESTRUNE_KEYRING_HOME" \
        XDG_RUNTIME_DIR="$KESTRUNE_KEYRING_HOME" \
        gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    cd "$KESTRUNE_BUILD" && ctest --output-on-failure --parallel "$KESTRUNE_JOBS" ${KESTRUNE_CTEST_ARGS:-}'
