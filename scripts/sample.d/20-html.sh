#!/usr/bin/env bash
# The HTML site of the sample model: the host's HTML folder that belongs to the sample capture
# (pages and GIF pictures, as the modeller writes them), then the export into out/sample/site/.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=out/sample
rm -rf "$out/site" "$out/host-html" "$out/site.docreferences"
mkdir -p "$out"
build/native/bin/dodozed-hostpages dodozed/samples/nordwind.capture "$out/host-html"
build/native/bin/dodozed-cli export dodozed/samples/nordwind.capture --target "$out/site" \
  --html-folder "$out/host-html" --docrefs "$out/site.docreferences" >"$out/site-export.txt" 2>&1 || {
  cat "$out/site-export.txt"
  exit 1
}
build/native/bin/sitecheck "$out/site"
echo "html: the sample site is in $out/site/; open file://$(pwd)/$out/site/starthere.html in a browser"
