#!/usr/bin/env bash
# Runs the script VM benchmark and the same programs on lua5.4, side by side.
# Usage: bench/script_vm/compare_lua.sh [path to bench_script_vm of a Release build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../../build/release/bench/script_vm/bench_script_vm}"
echo "== ours: $bench"
"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  | grep -E '_mean' || "$bench"
echo "== lua5.4"
lua5.4 "$here/programs.lua"
