#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Line tables (-g1, in place of the Debug type's own -g) are all a sanitizer report needs; full
# debug information costs a quarter more compile time and three times the object size for every
# link.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DKALVEX_SANITIZE=ON -DKALVEX_BENCH=ON
cmake --build "$root/build/test" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$root/build/test"
ctest --output-on-failure -j "$jobs" --timeout 300

# The same tests from the optimised gcc build: what evaluation order or float rounding hides in
# one build shows in the other. The benchmarks are built once, above.
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_BENCH=OFF
cmake --build "$root/build/release" -j "$jobs"
cd "$root/build/release"
ctest --output-on-failure -j "$jobs" --timeout 300

# Where clang is present, the fuzz programs are built and each runs a fixed number of times from
# its seed corpus (what they find stays in build/fuzz); the replay of the corpora above runs in
# every build.
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DKALVEX_SANITIZE=ON -DKALVEX_FUZZ=ON -DKALVEX_BENCH=OFF
  cmake --build "$root/build/fuzz" -j "$jobs" --target fuzz_programs
  cd "$root/build/fuzz"
  ctest --output-on-failure -j "$jobs" --timeout 300 -L fuzz
fi
