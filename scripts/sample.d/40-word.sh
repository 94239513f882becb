#!/usr/bin/env bash
# The Word document of the sample model, written without Word by the exporter's .docx writer:
# the diagram pictures as the host writes them (made by wmfgen), then the export into
# out/sample/word/sample.docx, and the automation calls the export makes with Word
# (out/sample/word/sample.trace).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=out/sample/word
rm -rf "$out"
mkdir -p "$out"
capture=dodozed/samples/nordwind.capture
build/native/bin/wmfgen "$capture" "$out/wmf" >/dev/null
build/native/bin/dodozed-cli word "$capture" --trace "$out/sample.trace" >/dev/null 2>&1
build/native/bin/dodozed-cli word "$capture" --out "$out/sample.docx" --pictures "$out/wmf" >"$out/export.txt" 2>&1 || {
  cat "$out/export.txt"
  exit 1
}
echo "word: the sample model's Word document is $out/sample.docx (pictures in $out/wmf/)"
