#!/usr/bin/env bash
# Bounded fuzz run of the exporter's receiver: arbitrary WM_COPYDATA streams into the main
# window's model, then every dump. Fails on a crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/dodozed
mkdir -p "$out/corpus"
sources=(dodozed/core/copydata_fuzz.cc dodozed/core/records.cc dodozed/core/type_texts.cc
         dodozed/core/data_dictionary.cc dodozed/core/model_data.cc dodozed/core/capture.cc
         dodozed/core/main_form.cc common/format.cc common/text.cc common/bytes.cc
         common/messagebox.cc common/filesystem.cc common/ini.cc common/clock.cc
         common/posix/system_posix.cc common/large_memory.cc)
clang++ -std=c++17 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "${sources[@]}" -o "$out/copydata_fuzz"
"$out/copydata_fuzz" -max_total_time=45 -runs=2000000 -max_len=20000 "$out/corpus" 2>"$out/log.txt" ||
  { tail -40 "$out/log.txt"; exit 1; }
tail -1 "$out/log.txt"
