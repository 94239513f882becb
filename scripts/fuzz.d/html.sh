#!/usr/bin/env bash
# Bounded fuzz run of the HTML export's diagram page rebuild (host pages are outside input),
# of the site checker's page scanner and of the link target decoding, seeded with the templates
# and, when the native tree is built, the host pages of the sample model. Fails on a crash, a
# sanitizer report or a text that does not decode back from its URL encoding.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/html
rm -rf "$out/seeds"
mkdir -p "$out/corpus" "$out/seeds"
printf '<html><head><title>T</title>\r\n<!-- #END OF HEAD# -->\r\n<img name="bilde" src="100300.gif">\r\n<a href="../dict.html#x">x</a>\r\n<!-- #END OF BODY# -->\r\n' >"$out/seeds/seed.html"
cp dodozed/html/data/snippets/*.htt "$out/seeds/"
hostpages=build/native/bin/dodozed-hostpages
if [ -x "$hostpages" ]; then
  rm -rf "$out/sample-host"
  "$hostpages" dodozed/samples/nordwind.capture "$out/sample-host" >/dev/null
  find "$out/sample-host" -name '*.html' | head -n 20 | while read -r page; do cp "$page" "$out/seeds/"; done
fi
sources=(dodozed/html/page_fuzz.cc dodozed/html/html_export.cc dodozed/html/dict_pages.cc dodozed/html/search_index.cc dodozed/html/page_text.cc
         dodozed/html/write_behind.cc
         dodozed/html/site_model.cc tools/sitecheck/sitecheck.cc common/format.cc common/text.cc
         common/bytes.cc common/messagebox.cc common/filesystem.cc common/ini.cc common/clock.cc
         common/path.cc common/posix/system_posix.cc common/large_memory.cc common/posix/path_posix.cc)
clang++ -std=c++17 -O1 -g -I. -DTALVO_HTML_DATA_DIR='""' -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined "${sources[@]}" -o "$out/page_fuzz"
"$out/page_fuzz" -max_total_time=30 -runs=1000000 -max_len=4000 "$out/corpus" "$out/seeds" 2>"$out/log.txt" ||
  { tail -40 "$out/log.txt"; exit 1; }
tail -1 "$out/log.txt"
