#!/usr/bin/env bash
# Bounded fuzz run of the exporter's receiver: message streams (in the compact form of
# dodozed/core/message_stream.h, so that whole records are common) into the main window's
# model, then the Debug page's dumps and the HTML export of what arrived; the same bytes read
# as a capture file. Seeded with the sample capture, whole and split into its messages. Fails
# on a crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/dodozed
rm -rf "$out/seeds"
mkdir -p "$out/corpus" "$out/seeds"
common=(common/format.cc common/text.cc common/bytes.cc common/messagebox.cc common/filesystem.cc
        common/ini.cc common/clock.cc common/path.cc common/posix/system_posix.cc common/posix/path_posix.cc
        common/large_memory.cc)
core=(dodozed/core/records.cc dodozed/core/type_texts.cc dodozed/core/data_dictionary.cc
      dodozed/core/model_data.cc dodozed/core/capture.cc dodozed/core/main_form.cc dodozed/core/message_stream.cc)
html=(dodozed/html/site_model.cc dodozed/html/html_export.cc dodozed/html/dict_pages.cc dodozed/html/search_index.cc dodozed/html/page_text.cc dodozed/html/gif.cc
      dodozed/html/bitmap_font.cc dodozed/html/host_pages.cc dodozed/html/model_snapshot.cc dodozed/html/write_behind.cc)
clang++ -std=c++17 -O1 -g -I. -DTALVO_HTML_DATA_DIR="\"$PWD/dodozed/html/data\"" \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  dodozed/core/copydata_fuzz.cc "${core[@]}" "${html[@]}" "${common[@]}" -o "$out/copydata_fuzz"
clang++ -std=c++17 -O1 -I. dodozed/core/copydata_fuzz_seeds.cc dodozed/core/message_stream.cc \
  dodozed/core/capture.cc "${common[@]}" -o "$out/copydata_fuzz_seeds"
"$out/copydata_fuzz_seeds" dodozed/samples/nordwind.capture "$out/seeds"
"$out/copydata_fuzz" -max_total_time=45 -runs=2000000 -max_len=16384 -timeout=20 -artifact_prefix="$out/" \
  "$out/corpus" "$out/seeds" \
  2>"$out/log.txt" || { tail -40 "$out/log.txt"; exit 1; }
tail -1 "$out/log.txt"
