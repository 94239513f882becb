#!/usr/bin/env bash
# Bounded libFuzzer run of sndserv's WAVE reader, seeded with files of its own writer. Fails on
# a crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/sndserv
mkdir -p "$out/corpus"
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
clang++ "${flags[@]}" sndserv/wave_reader_fuzz.cc sndserv/wave_file.cc sndserv/wave_format.cc sndserv/fakes.cc \
  common/bytes.cc common/text.cc -o "$out/wave_reader_fuzz"
if [ -x build/native/bin/sndserv-wave ]; then
  build/native/bin/sndserv-wave tone "$out/corpus/tone.wav" --rate 8000 --ms 20 --freq 440
  build/native/bin/sndserv-wave gsm "$out/corpus/gsm.wav" --blocks 3
fi
"$out/wave_reader_fuzz" "$out/corpus" -max_total_time=20 -runs=2000000 -max_len=4096 -timeout=10 \
  -rss_limit_mb=1024 -artifact_prefix="$out/" 2>&1 | tail -n 3
echo "sndserv fuzz run finished without a crash"
