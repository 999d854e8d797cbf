#!/usr/bin/env bash
# Configures and builds the tree. Usage: scripts/build.sh [build-dir] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
jobs="${KESTRUNE_JOBS:-$(nproc)}"
# Worktrees of one repository share compiler cache hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# New Q_OBJECT headers arriving from other branches must be seen by moc even in an old
# build folder: forget the moc scans' timestamps so they run again.
if [[ -d "$build" ]]; then
    find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
fi
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja "$@"
elif (($# > 0)); then
    cmake "$build" "$@"
fi
cmake --build "$build" --parallel "$jobs"
