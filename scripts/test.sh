#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; then
# the same tests from the optimised build. The fuzz programs run longer from scripts/fuzz.sh; their
# corpora are replayed by the tests of both builds here.
# Line tables (-g1, in place of the Debug type's own -g) are all a sanitizer report needs; full
# debug information costs a quarter more compile time and three times the object size for every
# link. Both builds compile each target's sources in batches (KALVEX_UNITY), as the server's own
# build does: about half the compile time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DKALVEX_SANITIZE=ON -DKALVEX_BENCH=ON \
  -DKALVEX_TEST_PCH=ON -DKALVEX_UNITY=ON
cmake --build "$root/build/test" -j "$jobs"

# The optimised build runs at the lowest priority beside the sanitizer tests: those leave cores
# idle while their game clients run in real time, and a niced build takes only what the tests
# leave. It leaves a mark when it is done; its output goes to a log.
marks="$root/build/.built"
log="$root/build/background-builds.log"
rm -rf "$marks"
mkdir -p "$marks"
set -m  # the background build gets its own process group, so a failed run stops it whole
(
  renice -n 19 -p "$BASHPID" >/dev/null
  # The same tests from the optimised gcc build: what evaluation order or float rounding hides in
  # one build shows in the other. The benchmarks are built once, above.
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_BENCH=OFF \
    -DKALVEX_TEST_PCH=ON -DKALVEX_UNITY=ON
  cmake --build "$root/build/release" -j "$jobs"
  touch "$marks/release"
) </dev/null >"$log" 2>&1 &
background=$!
set +m
trap 'kill -- -"$background" 2>/dev/null || true' EXIT

# await <mark>: waits for the background build; fails with the end of its log when it failed.
await() {
  while [ ! -e "$marks/$1" ] && kill -0 "$background" 2>/dev/null; do
    sleep 2
  done
  [ -e "$marks/$1" ] && return 0
  tail -n 200 "$log"
  echo "the background build of $1 failed (whole log: $log)" >&2
  return 1
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$root/build/test"
ctest --output-on-failure -j "$jobs" --timeout 300

await release
cd "$root/build/release"
ctest --output-on-failure -j "$jobs" --timeout 300

wait "$background"
cat "$log"
