#!/usr/bin/env bash
# clpetal on the sample package tree: the captured cl2ptl calls run through the headless tool
# with our template; the model file lands beside the template, in out/sample/clpetal/.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=out/sample/clpetal
mkdir -p "$out"
rm -f "$out/sample.ptl"
cp build/native/bin/pwrite.dat "$out/pwrite.dat"
build/native/bin/clpetal-cli clpetal/sample/sample.cap --template "$out/pwrite.dat"
build/native/bin/clpetal-check "$out/sample.ptl" >/dev/null
echo "clpetal: class model file written to $out/sample.ptl"
