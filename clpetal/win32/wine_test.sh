#!/usr/bin/env bash
# clpetal.dll under Wine, driven by hostsim.exe as the host would drive it:
#  1. the sample capture gives the same model file as the headless clpetal-cli, and so does a
#     generated tree large enough to be read and written by more than one thread;
#  2. a library folder without pwrite.dat shows E5001 in a real message box and writes nothing;
#  3. a disk that fills up while the file is written shows E5003 and leaves no file behind.
# Runs in the Windows tree given by TALVO_WIN_DIR (its dist/ and bin/), with the Wine loader
# from TALVO_WINE (scripts/wine-env.sh chooses it when the test runs on its own).
set -euo pipefail
src=${TALVO_SOURCE_DIR:?}
win=${TALVO_WIN_DIR:-${TALVO_WIN32_DIR:?}}
[ -n "${TALVO_WINE:-}" ] || source "$src/scripts/wine-env.sh"
native=$src/build/native/bin
run=$src/tests/wine/run-exe.sh
for f in "$native/clpetal-cli" "$native/clpetal-check" "$native/clpetal-gen" "$native/pwrite.dat" \
         "$win/dist/clpetal.dll" "$win/dist/pwrite.dat" "$win/bin/hostsim.exe"; do
  [ -e "$f" ] || { echo "missing $f (build the native tree and $win first)"; exit 1; }
done
tmp=$(mktemp -d /tmp/clpetal-wine.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
winpath() { echo "Z:${1//\//\\}"; }

# The template packed by the Windows build equals the native one.
cmp "$win/dist/pwrite.dat" "$native/pwrite.dat"

mkdir -p "$tmp/lib" "$tmp/native" "$tmp/empty"
cp "$win/dist/clpetal.dll" "$win/dist/pwrite.dat" "$tmp/lib/"
cp "$win/dist/pwrite.dat" "$tmp/native/"
capture=$src/clpetal/sample/sample.cap

bash "$run" "$win/bin/hostsim.exe" clpetal "$(winpath "$capture")" "$(winpath "$tmp/lib/clpetal.dll")" \
  | tee "$tmp/hostsim.out"
"$native/clpetal-cli" "$capture" --template "$tmp/native/pwrite.dat"
[ -s "$tmp/lib/sample.ptl" ] || { echo "the library wrote no model file"; exit 1; }
cmp "$tmp/lib/sample.ptl" "$tmp/native/sample.ptl"
if grep -q "^hostsim: message box:" "$tmp/hostsim.out"; then echo "unexpected message box"; exit 1; fi
grep -q "^hostsim: [0-9]* calls, 0 message box(es)" "$tmp/hostsim.out" \
  || { echo "hostsim did not finish the calls"; exit 1; }
"$native/clpetal-check" "$tmp/lib/sample.ptl"

# A tree of more than a megabyte of text (read by two threads) and 20,000 objects (its file made
# in two parts at once).
"$native/clpetal-gen" tree "$tmp/tree.cap" --packages 500 --output tree.ptl
bash "$run" "$win/bin/hostsim.exe" clpetal "$(winpath "$tmp/tree.cap")" "$(winpath "$tmp/lib/clpetal.dll")" \
  | tee "$tmp/tree.out"
grep -q "^hostsim: [0-9]* calls, 0 message box(es)" "$tmp/tree.out" \
  || { echo "hostsim did not finish the tree's calls"; exit 1; }
"$native/clpetal-cli" "$tmp/tree.cap" --template "$tmp/native/pwrite.dat"
cmp "$tmp/lib/tree.ptl" "$tmp/native/tree.ptl"

# No template beside the library: E5001 as a real box, answered by hostsim's watcher.
cp "$win/dist/clpetal.dll" "$tmp/empty/"
bash "$run" "$win/bin/hostsim.exe" clpetal "$(winpath "$capture")" "$(winpath "$tmp/empty/clpetal.dll")" \
  | tee "$tmp/error.out"
grep -q 'hostsim: message box: TALVO - CL diagram export: E5001: File "pwrite.dat" not found! *\(\\n\)\? *Export aborted.' \
  "$tmp/error.out" || { echo "E5001 box not seen"; exit 1; }
grep -q "^hostsim: [0-9]* calls, 1 message box(es)" "$tmp/error.out" \
  || { echo "expected exactly one message box"; exit 1; }
[ ! -e "$tmp/empty/sample.ptl" ] || { echo "a model file was written despite E5001"; exit 1; }

# A disk that fills up while the model file is written (a file size limit stands in for it):
# E5003 as a real box, and no cut-short model file left for the host to import.
mkdir -p "$tmp/full"
cp "$win/dist/clpetal.dll" "$win/dist/pwrite.dat" "$tmp/full/"
(
  trap '' XFSZ
  ulimit -f 8
  bash "$run" "$win/bin/hostsim.exe" clpetal "$(winpath "$capture")" "$(winpath "$tmp/full/clpetal.dll")"
) | tee "$tmp/full.out"
grep -q 'hostsim: message box: TALVO - CL diagram export: E5003: Unable to write output file! *\(\\n\)\? *sample.ptl *\(\\n\)\? *Export aborted.' \
  "$tmp/full.out" || { echo "E5003 box not seen for the full disk"; exit 1; }
[ ! -e "$tmp/full/sample.ptl" ] || { echo "a cut-short model file was left behind"; exit 1; }
echo "clpetal wine test passed"
