#!/usr/bin/env bash
# Sets up, builds, starts the local server with its demo data and opens the application.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRUNE_BUILD:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"
exec "$build/shell/kestrune" "$@"
