#!/usr/bin/env bash
# Builds the engine's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a bounded time from the corpus kept in
# fuzz/corpus. Usage: scripts/fuzz.sh [seconds, default 60]
# New inputs go to a temporary folder; a crash is written to the build folder and fails
# the run (keep it in fuzz/corpus as a regression case once mended).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRUNE_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-60}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}"
fi
cmake --build "$build" --parallel "${KESTRUNE_JOBS:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/engine_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$build/" \
    "$work" "$root/fuzz/corpus"
