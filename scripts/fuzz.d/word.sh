#!/usr/bin/env bash
# Bounded libFuzzer run of the .docx writer's reading of existing documents (zip container,
# XML parts), seeded with documents written by python-docx, the sample model's document and the
# crafted documents of the tests at a small size (entries that overlap, deep nesting, ids at the
# end of their range, a damaged part, Strict Open XML, targets with "./" and escapes).
# Fails on a crash, a sanitizer report, or a document that opened but no longer opens once
# appended to.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/word
mkdir -p "$out/corpus"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  dodozed/word/docx_fuzz.cc dodozed/word/docx.cc dodozed/word/docx_content.cc dodozed/word/zip.cc \
  dodozed/word/xml.cc dodozed/word/wmf.cc \
  common/bytes.cc common/text.cc common/format.cc -lz -o "$out/docx_fuzz"
/usr/bin/python3 dodozed/word/tests/crafted_docs.py "$out/crafted" --small
for f in "$out"/crafted/*.docx; do cp "$f" "$out/corpus/crafted-$(basename "$f")"; done
/usr/bin/python3 - "$out/corpus" <<'PY'
import os, sys, zipfile, docx
d = docx.Document()
d.add_paragraph("Minutes").runs[0].bold = True
d.add_table(rows=1, cols=2)
path = os.path.join(sys.argv[1], "python-docx.docx")
d.save(path)
with zipfile.ZipFile(path) as z, open(os.path.join(sys.argv[1], "document.xml"), "wb") as f:
    f.write(z.read("word/document.xml"))
PY
# The sample model's document as the exporter writes it (pictures made by wmfgen), and its main
# part, when the native tree is built.
bin=build/native/bin
if [ -x "$bin/dodozed-cli" ] && [ -x "$bin/wmfgen" ]; then
  rm -rf "$out/sample"
  mkdir -p "$out/sample"
  "$bin/wmfgen" dodozed/samples/nordwind.capture "$out/sample/wmf" >/dev/null
  "$bin/dodozed-cli" word dodozed/samples/nordwind.capture --out "$out/corpus/sample.docx" \
    --pictures "$out/sample/wmf" >"$out/sample/export.txt" 2>&1 || { cat "$out/sample/export.txt"; exit 1; }
  /usr/bin/python3 -c 'import sys, zipfile; open(sys.argv[2], "wb").write(zipfile.ZipFile(sys.argv[1]).read("word/document.xml"))' \
    "$out/corpus/sample.docx" "$out/corpus/sample-document.xml"
fi
"$out/docx_fuzz" "$out/corpus" -max_total_time=25 -runs=2000000 -max_len=65536 -rss_limit_mb=1024 \
  -print_final_stats=0 2>"$out/log.txt" || { tail -40 "$out/log.txt"; exit 1; }
tail -1 "$out/log.txt"
