#!/usr/bin/env bash
# The exporter on the sample model: replays the bundled capture of the host's messages and
# writes the files of the Debug buttons into out/sample/dodozed/.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=out/sample/dodozed
rm -rf "$out"
mkdir -p "$out"
build/native/bin/dodozed-cli replay dodozed/samples/nordwind.capture --dump "$out" >"$out/replay.txt"
tail -n 2 "$out/replay.txt"
echo "dodozed: the sample model's log and dumps are in $out/"
