#!/usr/bin/env bash
# Bounded libFuzzer run of hostsvc32's Function32 buffer protocol (files in memory, fake
# shell and dialogs). Fails on a crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/hostsvc32
mkdir -p "$out/corpus"
common=(common/format.cc common/text.cc common/bytes.cc common/messagebox.cc common/filesystem.cc common/ini.cc
        common/clock.cc common/path.cc common/posix/system_posix.cc)
core=(hostsvc32/pending_call.cc hostsvc32/function32.cc hostsvc32/folder_ops.cc hostsvc32/file_services.cc
      hostsvc32/message_form.cc hostsvc32/dos_time.cc hostsvc32/fakes.cc)
clang++ -std=c++17 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "${common[@]}" "${core[@]}" hostsvc32/fuzz/function32_fuzz.cc -o "$out/function32_fuzz"
"$out/function32_fuzz" -max_total_time=30 -runs=2000000 -max_len=8192 -timeout=10 -print_final_stats=1 \
  "$out/corpus" 2>&1 | tail -n 12
