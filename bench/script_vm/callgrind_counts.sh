#!/usr/bin/env bash
# Machine instructions per loop turn, per array element and per call, counted by callgrind: ours
# and lua5.4 (through its C API) in bench_script_vm, and luajit -joff running programs.lua.
# Usage: bench/script_vm/callgrind_counts.sh [path to bench_script_vm of a Release build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../../build/release/bench/script_vm/bench_script_vm}"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions inside the machine's entry (ours) or lua_pcallk (Lua) during one iteration of a
# benchmark; a first run also builds the threaded form, which the counts keep.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='CExpVM::call*' \
    --toggle-collect='CExpVM::evaluate*' --toggle-collect='lua_pcallk' \
    "$bench" --benchmark_filter="^$1\$" --benchmark_min_time=0.000001 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# A program of programs.lua run RUNS times by luajit -joff; two runs less one is one run.
cat >"$work/run.lua" <<'EOF'
arg = nil
local programs = dofile(os.getenv("PROGRAMS"))
local name = os.getenv("PROGRAM")
local table = {}
for i = 1, 1000000 do table[i] = 0 end
for _ = 1, tonumber(os.getenv("RUNS")) do
  if name == "arrayInto" then programs.arrayInto(table, 1000000) else programs[name]() end
end
EOF
luajit_run() {
  local total=()
  for runs in 1 2; do
    total+=("$(PROGRAMS="$here/programs.lua" PROGRAM="$1" RUNS=$runs valgrind --tool=callgrind \
      --callgrind-out-file=/dev/null luajit -joff "$work/run.lua" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')")
  done
  echo $((total[1] - total[0]))
}

# name, our benchmark, Lua's benchmark, luajit's program, units per run
rows=(
  "loop_turn BM_IntegerLoop10M BM_Lua_IntegerLoop10M loop 10000000"
  "array_element BM_ArrayFillSum1M BM_Lua_ArrayFillSum1M arrayInto 1000000"
  "fib_call BM_Fib27 BM_Lua_Fib27 fib 635621"
  "host_call BM_HandlerCalls1000 BM_Lua_HandlerCalls1000 handlers 1000"
  "for_compound BM_ShapeForCompound BM_Lua_ShapeForCompound shapeForCompound 1000000"
  "for_plus BM_ShapeForPlus BM_Lua_ShapeForPlus shapeForPlus 1000000"
  "while_two BM_ShapeWhileTwo BM_Lua_ShapeWhileTwo shapeWhileTwo 1000000"
  "nested_2d BM_ShapeNested2D BM_Lua_ShapeNested2D shapeNested2D 1000000"
  "call_in_loop BM_ShapeCallInLoop BM_Lua_ShapeCallInLoop shapeCallInLoop 1000000"
  "file_double BM_ShapeFileDouble BM_Lua_ShapeFileDouble shapeFileDouble 1000000"
  "file_vector BM_ShapeFileVector BM_Lua_ShapeFileVector shapeFileVector 1000000"
  "string_build BM_ShapeStringBuild BM_Lua_ShapeStringBuild shapeStringBuild 100000"
)
printf "%-14s %10s %10s %8s %14s\n" "per" "ours" "lua5.4" "ratio" "luajit-joff"
for row in "${rows[@]}"; do
  read -r name ours lua jit units <<<"$row"
  jitCount="-"
  if command -v luajit >/dev/null; then
    jitCount=$(awk -v c="$(luajit_run "$jit")" -v u="$units" 'BEGIN { printf "%.0f", c / u }')
  fi
  awk -v n="$name" -v a="$(collected "$ours")" -v b="$(collected "$lua")" -v u="$units" -v j="$jitCount" \
    'BEGIN { printf "%-14s %10.0f %10.0f %8.2f %14s\n", n, a / u, b / u, a / b, j }'
done
# luajit's host calls are its in-script calls (no C driver here).
