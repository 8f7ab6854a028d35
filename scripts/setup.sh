#!/usr/bin/env bash
# Installs the Debian packages the build, the server and the tests need (only what is missing).
set -euo pipefail
packages=(cmake g++ ninja-build ccache pkg-config python3 socat lua5.4 liblua5.4-dev
  libopenthreads-dev libssl-dev zlib1g-dev libcurl4-openssl-dev
  lld libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev libexpat1 python3-scipy libeigen3-dev
  libboost1.74-dev)
root=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The flight-model comparison flies JSBSim, which Debian ships inside the flightgear package: the
# package is only downloaded (not installed, its data is 1.3 GB) and the build unpacks the one
# executable from it. A failed download leaves the comparison test failing with its reason.
deb="$root/build/deb"
if ! ls "$deb"/flightgear_*.deb >/dev/null 2>&1; then
  mkdir -p "$deb"
  (cd "$deb" && { apt-get download flightgear 2>/dev/null || { $SUDO apt-get update -qq && apt-get download flightgear; }; }) ||
    echo "WARNING: could not download the flightgear package; the JSBSim comparison test will fail" >&2
fi
