#!/usr/bin/env bash
# Bounded fuzz run of the HTML export's diagram page rebuild (host pages are outside input)
# and of the site checker's page scanner. Fails on a crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/html
mkdir -p "$out/corpus"
printf '<html><head><title>T</title>\r\n<!-- #END OF HEAD# -->\r\n<img name="bilde" src="100300.gif">\r\n<a href="../dict.html#x">x</a>\r\n<!-- #END OF BODY# -->\r\n' >"$out/corpus/seed.html"
sources=(dodozed/html/page_fuzz.cc dodozed/html/html_export.cc dodozed/html/dict_pages.cc
         dodozed/html/site_model.cc tools/sitecheck/sitecheck.cc common/format.cc common/text.cc
         common/bytes.cc common/messagebox.cc common/filesystem.cc common/ini.cc common/clock.cc
         common/path.cc common/posix/system_posix.cc common/posix/path_posix.cc)
clang++ -std=c++17 -O1 -g -I. -DTALVO_HTML_DATA_DIR='""' -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined "${sources[@]}" -o "$out/page_fuzz"
"$out/page_fuzz" -max_total_time=30 -runs=1000000 -max_len=4000 "$out/corpus" 2>"$out/log.txt" ||
  { tail -40 "$out/log.txt"; exit 1; }
tail -1 "$out/log.txt"
