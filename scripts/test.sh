#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [build-dir] [extra cmake args...]
# The tests are built with AddressSanitizer and UndefinedBehaviorSanitizer (a Debug build, in
# build-check/ unless told otherwise), so every run also looks for memory errors, leaks and
# undefined behaviour. KESTRUNE_SANITIZE=0 builds them without (a quicker local run).
# Tests run inside a private D-Bus session with an unlocked keyring, so the secure store
# is the real one and nothing touches the user's own keyring.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-check}"
shift || true
"$root/scripts/setup.sh"
if [[ "${KESTRUNE_SANITIZE:-1}" != 0 ]]; then
    "$root/scripts/build.sh" "$build" -DKESTRUNE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "$@"
    # Chromium inside the web engine frees through sized deletes of base types on purpose.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_odr_violation=0:new_delete_type_mismatch=0}"
    # Only allocations that are not ours are suppressed (tests/support/lsan.supp says which).
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
    "$root/scripts/build.sh" "$build" -DKESTRUNE_SANITIZE=OFF "$@"
fi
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
