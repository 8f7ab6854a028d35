#!/usr/bin/env bash
# Builds the release server and starts it on the bundled example server description.
# The server runs two folders below the game root, so build/release finds ../../data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_TESTS=OFF
cmake --build "$root/build/release" --target kalvex
cd "$root/build/release"
exec ./kalvex "${1:-../../data/example.sds}"
