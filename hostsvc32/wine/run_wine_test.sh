#!/usr/bin/env bash
# Runs the Windows test host of hostsvc32 in a folder of its own on drive C of the throwaway
# prefix (its deletes never touch Z:, the machine's own root), with hostsvc32.dll and
# utilx32.dll beside it (the module folder, rimb4.ini and the log live there).
# Usage: run_wine_test.sh hostsvc32_wine_test.exe
set -euo pipefail
exe=$1
dist=${TALVO_WIN_DIR:?}/dist
work=$(mktemp -d "${WINEPREFIX:?}/drive_c/hostsvc32-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$exe" "$dist/hostsvc32.dll" "$dist/utilx32.dll" "$work/"
cd "$work"
bash "${TALVO_SOURCE_DIR:?}/tests/wine/run-exe.sh" "$work/$(basename "$exe")"
