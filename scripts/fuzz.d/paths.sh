#!/usr/bin/env bash
# Bounded libFuzzer run of the removal guard over any path text (common/path_fuzz.cc), seeded
# with the spellings of roots and system folders that the guard must refuse and the folders of
# the sample model. Fails when the guard lets through a path too near a root or a protected
# folder, or on a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/paths
mkdir -p "$out/corpus"
clang++ -std=c++17 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  common/path_fuzz.cc common/path.cc common/text.cc common/filesystem.cc common/large_memory.cc -o "$out/path_fuzz"
n=0
for seed in 'C:\\' 'C:\' 'C:' 'C:.' 'C:\.' 'C:/.' 'C:\x\..' '\' '\.' '/' '..' '\\srv\share' \
            '\\?\UNC\srv\share\x\..' '\\?\C:\' '\\.\C:\x' 'C:\Windows\' 'c:\WINDOWS.' 'C:\windows\system32\..' \
            'C:\PROGRA~1\x\..' 'C:\Users\me\' 'C:\Users\other' 'C:\Work\towin\System32' 'C:\Work\toroot\x' \
            'up\x' 'C:\Work\model\a' 'D:x\y' 'C:\Windows. .\System32'; do
  for current in 0 1 3; do
    printf "\\x0$current%s" "$seed" >"$out/corpus/seed-$n"
    n=$((n + 1))
  done
done
# The folders the sample model names (its model, HTML and picture folders), when the native
# tree is built.
if [ -x build/native/bin/dodozed-cli ]; then
  rm -rf "$out/sample"
  build/native/bin/dodozed-cli replay dodozed/samples/nordwind.capture --dump "$out/sample" >/dev/null 2>&1
  sed -n '2,4p' "$out/sample/showdata.txt" | tr -d '\r' | while IFS= read -r folder; do
    for current in 0 4; do
      printf "\\x0$current%s" "$folder" >"$out/corpus/seed-$n"
      printf "\\x0$current%s\\\\..\\\\.." "$folder" >"$out/corpus/seed-$n-up"
      n=$((n + 1))
    done
  done
fi
"$out/path_fuzz" -max_total_time=15 -runs=3000000 -max_len=64 -timeout=10 "$out/corpus" 2>"$out/log.txt" ||
  { tail -40 "$out/log.txt"; exit 1; }
tail -1 "$out/log.txt"
