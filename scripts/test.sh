#!/usr/bin/env bash
# Runs every test: installs what is missing, builds both presets, runs the native tests, then
# the Windows tests under Wine in one throwaway 32-bit prefix with a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh

jobs=$(nproc)
cmake --preset native
cmake --build --preset native -j "$jobs"
cmake --preset win32
cmake --build --preset win32 -j "$jobs"

echo "=== native tests"
ctest --preset native -j "$jobs"

echo "=== fuzz runs (bounded)"
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi

echo "=== Windows tests under Wine"
prefix=$(mktemp -d /tmp/talvo-wine.XXXXXX)
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
  ctest --preset win32
'
