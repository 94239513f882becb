#!/usr/bin/env bash
# The headless tools end to end: the committed sample capture matches its manifest, clpetal-cli
# writes a relative output path into the template's folder with CR LF line ends, and the
# model files of the sample and of generated trees pass the structural check; a cut or empty
# file fails it; a failed write and a missing template end in their message and exit code 1 (the
# template's path named beside the box).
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

# A model file cut short is not a whole model, nor is an empty one.
head -c 4096 "$tmp/lib/sample.ptl" >"$tmp/cut.ptl"
: >"$tmp/empty.ptl"
for f in cut empty; do
  if "$bin/clpetal-check" "$tmp/$f.ptl" 2>"$tmp/err"; then echo "clpetal-check passes the $f file"; exit 1; fi
done
grep -q 'no model in the file' "$tmp/err"

# A disk that fills up while the model file is written (a file size limit stands in for it):
# the message, exit code 1, and no cut-short file left behind.
rm "$tmp/lib/sample.ptl"
if (trap '' XFSZ; ulimit -f 4; "$bin/clpetal-cli" "$src/sample/sample.cap" --template "$tmp/lib/pwrite.dat") \
  2>"$tmp/err"; then
  echo "clpetal-cli exits 0 after a failed write"; exit 1
fi
grep -q 'MessageBox: TALVO - CL diagram export: E5003: Unable to write output file!\\nsample.ptl\\nExport aborted.' "$tmp/err" ||
  { cat "$tmp/err"; exit 1; }
[ ! -e "$tmp/lib/sample.ptl" ] || { echo "a cut-short model file was left behind"; exit 1; }

# A missing template: the message on standard error with the path given beside it, exit code
# 1, no file; and a template whose folder is missing.
rm "$tmp/lib/pwrite.dat"
if "$bin/clpetal-cli" "$src/sample/sample.cap" --template "$tmp/lib/pwrite.dat" 2>"$tmp/err"; then
  echo "clpetal-cli exits 0 after E5001"; exit 1
fi
grep -q 'MessageBox: TALVO - CL diagram export: E5001: File "pwrite.dat" not found!\\nExport aborted.' "$tmp/err"
grep -qxF "clpetal-cli: cannot read the template $tmp/lib/pwrite.dat" "$tmp/err" || { cat "$tmp/err"; exit 1; }
[ ! -e "$tmp/lib/sample.ptl" ]
if "$bin/clpetal-cli" "$src/sample/sample.cap" --template "$tmp/nowhere/pwrite.dat" 2>"$tmp/err"; then
  echo "clpetal-cli exits 0 after E5005"; exit 1
fi
grep -qxF "clpetal-cli: cannot enter the folder of the template $tmp/nowhere/pwrite.dat" "$tmp/err" ||
  { cat "$tmp/err"; exit 1; }

# Generated trees of a few shapes.
cp "$bin/pwrite.dat" "$tmp/lib/"
for shape in "--packages 1 --classes 1" "--packages 13 --children 3" "--packages 60 --children 2 --diagrams 3 --classes 9"; do
  # shellcheck disable=SC2086
  "$bin/clpetal-gen" tree "$tmp/gen.cap" $shape --output gen.ptl >/dev/null
  "$bin/clpetal-cli" "$tmp/gen.cap" --template "$tmp/lib/pwrite.dat"
  "$bin/clpetal-check" "$tmp/lib/gen.ptl"
done
