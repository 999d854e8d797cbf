#!/usr/bin/env bash
# Runs one test program of the sanitizer build. LeakSanitizer's exit-time tracer now and then
# crashes in a process whose Qt threads are still winding down; only when the output shows
# that crash is the test run once more. Every other failure, a leak report included, stands.
set -uo pipefail
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if ((status != 0)) && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
    ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log"; then
    echo "LeakSanitizer's tracer crashed (not a test failure); running the test again" >&2
    "$@"
    status=$?
fi
exit "$status"
