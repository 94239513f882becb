#!/usr/bin/env bash
# Bounded libFuzzer run of the INI reader and writer (the settings files dodozed and the
# headless tools read), seeded with settings files of the kinds the programs use. Fails on a
# crash, a sanitizer report or a value that does not read back as written.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/common
rm -rf "$out/seeds"
mkdir -p "$out/corpus" "$out/seeds"
clang++ -std=c++17 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  common/ini_fuzz.cc common/ini.cc common/filesystem.cc common/large_memory.cc common/text.cc common/format.cc -o "$out/ini_fuzz"
printf '[HTML]\r\nExtension=htm\r\nDGRSFolder=pages\r\nETCFolder=nav\r\n\0HTML\0Extension\0html' >"$out/seeds/rimb4"
printf '[Debug]\r\nTab Enabled=1\r\n\r\n[Export Parameters]\r\nHTML Target Folder=C:\\Export\\site\r\n[HTML Image]\r\nmax H on P=940\r\n\0HTML Image\0max W on L\0960' >"$out/seeds/dodozed"
printf '; the host\r\n[StartUp]\r\n  Language = "EN" \r\n[Setup]\r\nHelp=help\\index.htm\r\n[Other]\r\nKey=kept\r\n\0Setup\0Log\0C:\\log.txt' >"$out/seeds/hostsvc"
"$out/ini_fuzz" -max_total_time=10 -runs=1000000 -max_len=2048 -timeout=10 "$out/corpus" "$out/seeds" \
  2>"$out/log.txt" || { tail -40 "$out/log.txt"; exit 1; }
tail -1 "$out/log.txt"
