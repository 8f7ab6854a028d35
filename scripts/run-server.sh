#!/usr/bin/env bash
# Builds the release server and starts it on an SDS file (default: the bundled example).
# The server runs two folders below the game root, so build/release finds ../../data; a relative
# SDS argument is taken from the folder the script was run from. The build installs the compiled
# scripts and the firing tables into data/, where the server reads them.
set -euo pipefail
caller=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
sds=${1:-}
case "$sds" in
  "") sds=../../data/example.sds ;;
  /* | -*) ;;
  *) sds="$caller/$sds" ;;
esac
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_TESTS=OFF -DKALVEX_UNITY=ON
cmake --build "$root/build/release" --target kalvex kalvex_scripts
cd "$root/build/release"
exec ./kalvex "$sds"
