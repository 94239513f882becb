#!/usr/bin/env bash
# Runs every test: installs what is missing, builds both presets, runs the native tests, the
# bounded fuzz runs, the checks of the Windows binaries, then the Windows tests under Wine in
# one throwaway prefix with a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each part says when it ended, in seconds since the start.
trap 'echo "=== scripts/test.sh: $SECONDS s in all"' EXIT
bash scripts/setup.sh
echo "=== set-up done at $SECONDS s"
source scripts/wine-env.sh

jobs=$(nproc)
cmake --preset native
cmake --build --preset native -j "$jobs"
cmake --preset win32
cmake --build --preset win32 -j "$jobs"
if [ "$TALVO_WINE_TREE" = win64 ]; then
  echo "note: this machine runs no 32-bit code; the Wine tests run the 64-bit build of the same sources"
  cmake --preset win64
  cmake --build --preset win64 -j "$jobs"
fi

echo "=== builds done at $SECONDS s"
echo "=== native tests"
ctest --preset native -j "$jobs"

echo "=== native tests done at $SECONDS s"
echo "=== fuzz runs (bounded)"
bash scripts/fuzz.sh

echo "=== fuzz runs done at $SECONDS s"
echo "=== checks of the 32-bit Windows binaries"
ctest --preset win32 -L static

echo "=== Windows tests under Wine: $TALVO_WINE_TREE tree, route $TALVO_WINE_ROUTE"
prefix=$(mktemp -d /tmp/talvo-wine.XXXXXX)
export WINEPREFIX=$prefix
# Wine's home (its Desktop links, its Recycle Bin) lies in the prefix too, from the boot on.
source tests/wine/isolated.sh
cleanup() {
  bash scripts/wine-run.sh "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
  echo "=== scripts/test.sh: $SECONDS s in all"
}
trap cleanup EXIT
bash scripts/wine-run.sh xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  "$TALVO_WINE" wineboot -i >/dev/null 2>&1 || true
  "$WINESERVER" -w || true
  ctest --preset "$TALVO_WINE_TREE" -L wine
  "$WINESERVER" -k || true
'
case $TALVO_WINE_ROUTE in
  native32|qemu32) echo "=== the Wine tests ran the 32-bit product ($TALVO_WINE_ROUTE)" ;;
  *) echo "=== the Wine tests ran the 64-bit build (this machine cannot run the 32-bit product)" ;;
esac
