#!/usr/bin/env bash
# The exported site in headless Chromium (tests/browser/site_browser.js): the sample model's
# site, the same site with a search index of names made for the ranking (case and accents), and
# a generated model of a few thousand names for the long dictionary pages. Screenshots stay in
# OUT_DIR/shots/.
# Usage: browser_test.sh BIN_DIR SOURCE_DIR OUT_DIR
set -euo pipefail
bin=$1 src=$2 out=$3
rm -rf "$out"
mkdir -p "$out"

fail() { echo "FAIL: $*" >&2; exit 1; }

modules=${TALVO_WEBCHECK:-/opt/talvo/webcheck/node_modules}
[ -d "$modules/puppeteer-core" ] && [ -d "$modules/axe-core" ] ||
  fail "puppeteer-core and axe-core are missing in $modules (scripts/setup.sh installs them)"

export_site() {  # name capture
  local name=$1 capture=$2
  "$bin/dodozed-hostpages" "$capture" "$out/$name-host"
  "$bin/dodozed-cli" export "$capture" --target "$out/$name" --html-folder "$out/$name-host" \
    --docrefs "$out/$name.docreferences" >"$out/$name.log" 2>&1 || { cat "$out/$name.log"; fail "export of $name"; }
}

export_site sample "$src/dodozed/samples/nordwind.capture"
"$bin/capgen" synthetic --names 3000 --defrefs 9000 --diagrams 200 --seed 11 "$out/generated.capture" >/dev/null
export_site generated "$out/generated.capture"

# The ranking: names that match "order", "muller", "ecole" and "strasse" in every way (the
# index is read as windows-1252, as the pages are).
cp -a "$out/sample" "$out/ranked"
printf '%b' 'siteSearchIndex({\r\ndgrs: "../dgrs/", ext: ".html",\r\ndtypes: [],\r\ndiagrams: [],\r\ntypes: [],\r\n' \
  'names: [\r\n"Reorder",\r\n"Orders archive",\r\n"Back order",\r\n"Order",\r\n"Rotor",\r\n' \
  '"Em\xfcller",\r\n"M\xfcllerei",\r\n"Hans M\xfcller",\r\n"M\xfcller",\r\n"\xc9cole",\r\n"Stra\xdfe",\r\n' \
  ']\r\n});\r\n' >"$out/ranked/etc/searchindex.js"

TALVO_WEBCHECK=$modules node "$src/dodozed/html/tests/browser/site_browser.js" "$out"
