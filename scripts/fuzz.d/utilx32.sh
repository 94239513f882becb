#!/usr/bin/env bash
# Bounded libFuzzer run of the picture preview's readers (GIF decoder, metafile header),
# seeded with the GIF fixtures of the unit tests. Fails on a crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/utilx32
mkdir -p "$out/corpus"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  utilx32/gif_decoder_fuzz.cc utilx32/gif_decoder.cc utilx32/picture_preview.cc \
  common/bytes.cc common/text.cc common/format.cc -o "$out/gif_decoder_fuzz"
cp utilx32/testdata/*.gif "$out/corpus/"
"$out/gif_decoder_fuzz" "$out/corpus" -max_total_time=40 -runs=2000000 -max_len=16384 \
  -rss_limit_mb=1024 -print_final_stats=0 2>&1 | tail -n 5
