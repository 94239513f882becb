#!/usr/bin/env bash
# Short bounded libFuzzer runs of the clpetal targets: the EIF readers with a whole export, and
# the template loader. Built with clang into build/fuzz/clpetal/; any crash or sanitizer report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/clpetal
mkdir -p "$out/corpus-eif" "$out/corpus-template"
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
core=(common/eif/eif.cc clpetal/template.cc clpetal/model.cc clpetal/writer.cc clpetal/exporter.cc
      common/text.cc common/format.cc common/messagebox.cc common/filesystem.cc
      common/posix/system_posix.cc common/large_memory.cc common/ini.cc common/clock.cc common/bytes.cc)
clang++ "${flags[@]}" clpetal/fuzz/eif_fuzz.cc "${core[@]}" -o "$out/eif_fuzz"
clang++ "${flags[@]}" clpetal/fuzz/template_fuzz.cc clpetal/template.cc -o "$out/template_fuzz"

# Seeds: the sample's EIF texts and the template source.
cp clpetal/sample/*.eif "$out/corpus-eif/" 2>/dev/null || true
cp clpetal/template/pwrite.tpl "$out/corpus-template/"
"$out/eif_fuzz" -max_total_time=20 -runs=2000000 -max_len=8192 -timeout=10 -artifact_prefix="$out/" "$out/corpus-eif" 2>&1 | tail -3
"$out/template_fuzz" -max_total_time=20 -runs=2000000 -max_len=30000 -timeout=10 -artifact_prefix="$out/" "$out/corpus-template" 2>&1 | tail -3
echo "clpetal fuzz runs finished without a crash"
