#!/usr/bin/env bash
# Short bounded libFuzzer runs of the clpetal targets: the EIF readers with a whole export
# through our template (whose model file must keep its form), the template loader and its
# source compiler, and the files the tools read (call captures, model files). Seeded with the
# sample package tree (its EIF texts, each alone and the whole tree in the target's record
# form), our template source, the sample call capture and, when the native tree is built, the
# sample's model file. Built with clang into build/fuzz/clpetal/; any crash or sanitizer report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/clpetal
rm -rf "$out/seeds-eif" "$out/seeds-files"
mkdir -p "$out/corpus-eif" "$out/corpus-template" "$out/corpus-files" "$out/seeds-eif" "$out/seeds-files"
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
core=(common/eif/eif.cc clpetal/template.cc clpetal/model.cc clpetal/writer.cc clpetal/output.cc clpetal/exporter.cc
      common/text.cc common/format.cc common/messagebox.cc common/filesystem.cc
      common/posix/system_posix.cc common/large_memory.cc common/ini.cc common/clock.cc common/bytes.cc)
clang++ "${flags[@]}" -DCLPETAL_TEMPLATE_SOURCE="\"$PWD/clpetal/template/pwrite.tpl\"" \
  clpetal/fuzz/eif_fuzz.cc clpetal/checker.cc "${core[@]}" -o "$out/eif_fuzz"
clang++ "${flags[@]}" clpetal/fuzz/template_fuzz.cc clpetal/template.cc -o "$out/template_fuzz"
clang++ "${flags[@]}" clpetal/fuzz/files_fuzz.cc clpetal/capture.cc clpetal/checker.cc -o "$out/files_fuzz"

# The EIF target reads records separated by a byte 0xFF, each led by a byte of level (bits 2-3)
# and kind (bits 0-1: package, class table, class diagram, other): the sample tree in that form.
cp clpetal/sample/*.eif "$out/seeds-eif/"
tree=$out/seeds-eif/sample-tree
: >"$tree"
first=1
while read -r level kind file; do
  [[ $level =~ ^[0-9]+$ ]] || continue
  case $kind in 4) k=0 ;; 8) k=1 ;; 1) k=2 ;; *) k=3 ;; esac
  [ $first = 1 ] || printf '\377' >>"$tree"
  first=0
  printf "\\$(printf %03o $(( ((level - 10) & 3) << 2 | k )))" >>"$tree"
  cat "clpetal/sample/$file" >>"$tree"
done <clpetal/sample/tree.txt
cp clpetal/template/pwrite.tpl "$out/corpus-template/"
cp clpetal/sample/sample.cap "$out/seeds-files/"
if [ -x build/native/bin/clpetal-cli ] && [ -f build/native/bin/pwrite.dat ]; then
  cp build/native/bin/pwrite.dat "$out/seeds-files/"
  build/native/bin/clpetal-cli clpetal/sample/sample.cap --template "$out/seeds-files/pwrite.dat"
  rm "$out/seeds-files/pwrite.dat"
fi

"$out/eif_fuzz" -max_total_time=20 -runs=2000000 -max_len=8192 -timeout=10 -artifact_prefix="$out/" \
  "$out/corpus-eif" "$out/seeds-eif" 2>&1 | tail -3
"$out/template_fuzz" -max_total_time=20 -runs=2000000 -max_len=30000 -timeout=10 -artifact_prefix="$out/" \
  "$out/corpus-template" 2>&1 | tail -3
"$out/files_fuzz" -max_total_time=10 -runs=2000000 -max_len=30000 -timeout=10 -artifact_prefix="$out/" \
  "$out/corpus-files" "$out/seeds-files" 2>&1 | tail -3
echo "clpetal fuzz runs finished without a crash"
