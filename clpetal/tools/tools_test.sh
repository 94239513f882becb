#!/usr/bin/env bash
# The headless tools end to end: the committed sample capture matches its manifest, clpetal-cli
# writes a relative output path into the template's folder with CR LF line ends, and the
# model files of the sample and of generated trees pass the structural check.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d /tmp/clpetal-tools.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

"$bin/clpetal-gen" capture "$src/sample/tree.txt" "$tmp/sample.cap"
cmp "$tmp/sample.cap" "$src/sample/sample.cap" || { echo "sample.cap is stale: rebuild it from tree.txt"; exit 1; }

# Packing the raw body gives the same template file as packing from the source.
"$bin/pwrite-pack" --compile "$src/template/pwrite.tpl" "$tmp/body.bin"
"$bin/pwrite-pack" "$tmp/body.bin" "$tmp/raw.dat"
cmp "$tmp/raw.dat" "$bin/pwrite.dat"

mkdir -p "$tmp/lib" "$tmp/elsewhere"
cp "$bin/pwrite.dat" "$tmp/lib/"
(cd "$tmp/elsewhere" && "$bin/clpetal-cli" "$src/sample/sample.cap" --template ../lib/pwrite.dat 2>"$tmp/err")
[ ! -s "$tmp/err" ] || { cat "$tmp/err"; exit 1; }
[ -f "$tmp/lib/sample.ptl" ] || { echo "no model file beside the template"; exit 1; }
[ ! -e "$tmp/elsewhere/sample.ptl" ]
# Every line ends in CR LF.
if grep -q $'[^\r]$' "$tmp/lib/sample.ptl"; then echo "a line without CR"; exit 1; fi
"$bin/clpetal-check" "$tmp/lib/sample.ptl"

# A missing template: the message on standard error, no file.
rm "$tmp/lib/sample.ptl" "$tmp/lib/pwrite.dat"
"$bin/clpetal-cli" "$src/sample/sample.cap" --template "$tmp/lib/pwrite.dat" 2>"$tmp/err"
grep -q 'MessageBox: TALVO - CL diagram export: E5001: File "pwrite.dat" not found!\\nExport aborted.' "$tmp/err"
[ ! -e "$tmp/lib/sample.ptl" ]

# Generated trees of a few shapes.
cp "$bin/pwrite.dat" "$tmp/lib/"
for shape in "--packages 1 --classes 1" "--packages 13 --children 3" "--packages 60 --children 2 --diagrams 3 --classes 9"; do
  # shellcheck disable=SC2086
  "$bin/clpetal-gen" tree "$tmp/gen.cap" $shape --output gen.ptl >/dev/null
  "$bin/clpetal-cli" "$tmp/gen.cap" --template "$tmp/lib/pwrite.dat"
  "$bin/clpetal-check" "$tmp/lib/gen.ptl"
done
