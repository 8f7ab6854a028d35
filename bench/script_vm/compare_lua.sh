#!/usr/bin/env bash
# Runs the script VM benchmark, which runs the same programs on lua5.4 beside ours.
# Usage: bench/script_vm/compare_lua.sh [path to bench_script_vm of a Release build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../../build/release/bench/script_vm/bench_script_vm}"
# Both sides run in the one binary (Lua through its C API); each row is the fastest of 5 runs.
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  | grep -E '_min|^Benchmark|^---' || "$bench"
