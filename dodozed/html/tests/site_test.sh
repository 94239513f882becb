#!/usr/bin/env bash
# The exported site end to end on Linux: the sample model with its host pages, a generated
# model and an empty one are exported with dodozed-cli; every link of every page must lead to
# a file of the site (sitecheck); headless Chromium must build one tree node per diagram in
# the full tree and one per diagram except task details in the short tree, with no script
# error, and the keyboard must reach and turn its fold toggles. Screenshots of the front page,
# a diagram page and a presentation page are kept in the output folder.
# The sample cut before its end mark is refused, and an export into a full disk ends in an
# error, not in "Export finished".
# Usage: site_test.sh BIN_DIR SOURCE_DIR OUT_DIR
set -euo pipefail
bin=$1 src=$2 out=$3
rm -rf "$out"
mkdir -p "$out"

fail() { echo "FAIL: $*" >&2; exit 1; }

export_site() {  # name capture
  local name=$1 capture=$2
  "$bin/dodozed-hostpages" "$capture" "$out/$name-host"
  "$bin/dodozed-cli" export "$capture" --target "$out/$name" --html-folder "$out/$name-host" \
    --docrefs "$out/$name.docreferences" >"$out/$name.log" 2>&1 || { cat "$out/$name.log"; fail "export of $name"; }
  grep -q "MessageBox: TALVO Model Exporter: Export finished" "$out/$name.log" || fail "$name: no \"Export finished\""
  "$bin/sitecheck" "$out/$name" || fail "$name: broken links"
}

chrome() {
  timeout 90 chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --user-data-dir="$(mktemp -d "$out/profile.XXXXXX")" --window-size=1280,900 "$@" 2>/dev/null
}

check_trees() {  # site
  local site=$1
  local rows td
  rows=$(grep -c '^<tr><td>' "$site/etc/diagramlist.html" || true)
  td=$(grep -c '<td>TD</td>' "$site/etc/diagramlist.html" || true)
  for tree in treefull:$rows treeshrt:$((rows - td)); do
    local page=${tree%%:*} want=${tree##*:}
    local dom="$out/$(basename "$site")-$page.dom.html"
    chrome --dump-dom "file://$site/etc/$page.html" >"$dom"
    if grep -q 'data-script-error' "$dom"; then
      grep -o 'data-script-error="[^"]*"' "$dom" >&2
      fail "$site $page: script error"
    fi
    grep -q 'class="tree-node[^"]*tree-root' "$dom" || fail "$site $page: the tree was not built"
    local nodes
    nodes=$(grep -o 'class="tree-node[^"]*"' "$dom" | grep -vc 'tree-root' || true)
    [ "$nodes" = "$want" ] || fail "$site $page: $nodes nodes, expected $want"
    echo "$(basename "$site") $page: $nodes nodes"
  done
}

# The sample model.
export_site sample "$src/dodozed/samples/nordwind.capture"
check_trees "$out/sample"

# The tree's fold toggles from the keyboard: a copy of the full tree page with a checking script.
cp "$src/dodozed/html/tests/tree_keys.js" "$out/sample/etc/"
sed 's#</body>#<script src="tree_keys.js"></script></body>#' "$out/sample/etc/treefull.html" \
  >"$out/sample/etc/treefull-keys.html"
keys=$(chrome --dump-dom "file://$out/sample/etc/treefull-keys.html" | grep -o 'data-keys="[^"]*"' || true)
[[ "$keys" == 'data-keys="ok '* ]] || fail "tree toggles and the keyboard: ${keys:-no verdict}"
echo "sample treefull: keyboard ${keys#data-keys=}"
chrome --screenshot="$out/sample-front.png" "file://$out/sample/index.html"
chrome --screenshot="$out/sample-starthere.png" "file://$out/sample/starthere.html"
page=$(ls "$out/sample/dgrs/" | grep -m1 '\.html$')
chrome --screenshot="$out/sample-diagram.png" "file://$out/sample/dgrs/$page"
presentation=$(ls "$out/sample/" | grep -m1 -v -e '^index\.' -e '^starthere\.' -e '^dgrs$' -e '^etc$')
chrome --screenshot="$out/sample-presentation.png" "file://$out/sample/$presentation"
for shot in sample-front sample-starthere sample-diagram sample-presentation; do
  [ -s "$out/$shot.png" ] || fail "no screenshot $shot"
done

# The sample cut before its end mark: refused, nothing written.
capture=$src/dodozed/samples/nordwind.capture
[ "$(tail -c 8 "$capture" | od -An -tx1 | tr -d ' \n')" = 0300000000000000 ] || fail "the sample does not end in its end mark"
head -c $(($(stat -c %s "$capture") - 8)) "$capture" >"$out/cut.capture"
if "$bin/dodozed-cli" export "$out/cut.capture" --target "$out/cut" --html-folder "$out/sample-host" \
  >"$out/cut.log" 2>&1; then
  fail "a model without its end mark was exported"
fi
grep -q "end mark" "$out/cut.log" || fail "the refusal does not name the end mark: $(cat "$out/cut.log")"
[ ! -e "$out/cut" ] || fail "the refused export wrote $out/cut"

# A disk that fills up mid-way (a file size limit stands in for it): an error box, exit code 1,
# no "Export finished", and no page left cut short.
if (trap '' XFSZ; ulimit -f 16; "$bin/dodozed-cli" export "$capture" --target "$out/full" \
  --html-folder "$out/sample-host" --docrefs "$out/full.docreferences") >"$out/full.log" 2>&1; then
  fail "the export into a full disk ended with exit code 0"
fi
grep -q "MessageBox: TALVO Model Exporter: Cannot write file" "$out/full.log" || fail "no error box: $(cat "$out/full.log")"
if grep -q "Export finished" "$out/full.log"; then fail "\"Export finished\" on a full disk"; fi
"$bin/sitecheck" "$out/full" >"$out/full.sitecheck" || true
if grep -q '^EMPTY' "$out/full.sitecheck"; then fail "empty pages after the failed export"; fi

# A generated model: a few hundred diagrams in a tree, names spread over them.
"$bin/capgen" synthetic --names 2000 --defrefs 8000 --diagrams 300 --seed 7 "$out/generated.capture"
export_site generated "$out/generated.capture"
check_trees "$out/generated"

# An empty model (only the end mark): the site's links still lead somewhere.
printf '\003\000\000\000\000\000\000\000' >"$out/empty.capture"
"$bin/dodozed-cli" export "$out/empty.capture" --target "$out/empty" --docrefs "$out/empty.docreferences" \
  >"$out/empty.log" 2>&1 || { cat "$out/empty.log"; fail "export of the empty model"; }
"$bin/sitecheck" "$out/empty" || fail "empty: broken links"
check_trees "$out/empty"

echo "site test passed; screenshots in $out"
