#!/usr/bin/env bash
# Bounded libFuzzer run of the picture preview's readers (GIF decoder, metafile header),
# seeded with the GIF fixtures of the unit tests, the exporter's icons and, when the native
# tree is built, the diagram pictures of the sample model. Fails on a crash or a sanitizer
# report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/utilx32
rm -rf "$out/seeds"
mkdir -p "$out/corpus" "$out/seeds"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  utilx32/gif_decoder_fuzz.cc utilx32/gif_decoder.cc utilx32/picture_preview.cc \
  common/bytes.cc common/text.cc common/format.cc -o "$out/gif_decoder_fuzz"
cp utilx32/testdata/*.gif dodozed/html/data/assets/images/*.gif "$out/seeds/"
hostpages=build/native/bin/dodozed-hostpages
if [ -x "$hostpages" ]; then
  rm -rf "$out/sample-host"
  "$hostpages" dodozed/samples/nordwind.capture "$out/sample-host" >/dev/null
  # Two of them: each is a large picture, slow to decode.
  find "$out/sample-host" -name '*.gif' | sort | head -n 2 | while read -r gif; do cp "$gif" "$out/seeds/"; done
fi
"$out/gif_decoder_fuzz" "$out/corpus" "$out/seeds" -max_total_time=40 -runs=2000000 -max_len=16384 \
  -rss_limit_mb=1024 -print_final_stats=0 2>&1 | tail -n 5
