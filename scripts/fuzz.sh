#!/usr/bin/env bash
# Builds the fuzz programs with clang (every library instrumented for their coverage) and runs each
# a fixed number of times from its seed corpus; what they find stays in build/fuzz. Longer runs:
# README, "Fuzzing".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "the fuzz programs need clang" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DKALVEX_SANITIZE=ON -DKALVEX_FUZZ=ON \
  -DKALVEX_BENCH=OFF
cmake --build "$root/build/fuzz" -j "$(nproc)" --target fuzz_programs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$root/build/fuzz"
ctest --output-on-failure -j "$(nproc)" --timeout 300 -L fuzz
