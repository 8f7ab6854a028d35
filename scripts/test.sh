#!/usr/bin/env bash
# Builds everything once with AddressSanitizer and UndefinedBehaviorSanitizer at the shipped
# optimisation level (-O3, as the release build), assertions kept, and runs every test. One build
# checks what a sanitizer build at -O1 and a separate optimised build found between them: the
# sanitizers see the code the optimiser makes, and the float results are those of the release
# server (no fast-math, no contraction under -std=c++20). The fuzz programs run longer from
# scripts/fuzz.sh; their corpora are replayed by the tests here.
# Line tables (-g1, in place of the Debug type's own -g) are all a sanitizer report needs; full
# debug information costs a quarter more compile time and three times the object size for every
# link. The build compiles each library's sources in batches and each test program as one batch
# (KALVEX_UNITY): about half the compile time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O3" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DKALVEX_SANITIZE=ON -DKALVEX_BENCH=ON \
  -DKALVEX_TEST_PCH=ON -DKALVEX_UNITY=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# Most long tests wait on a world that runs in real time beside a client process and leave a core
# idle meanwhile: twice as many tests as cores keep the machine busy.
ctest --output-on-failure -j "$((jobs * 2))" --timeout 300
