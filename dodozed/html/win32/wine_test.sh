#!/usr/bin/env bash
# The HTML export of dodozed.exe end to end under Wine: the host's HTML folder of the sample
# model is written where its model header says (drive C of the prefix), dodozed.exe receives
# the sample capture from hostsim.exe, and the test drives the real dialog: the target typed
# into its field, "Start Export" pressed, "Export finished" seen and answered. The site must
# be complete (sitecheck), equal to what dodozed-cli writes for the same capture (apart from
# the date), the document reference list written to c:\test.docreferences, the front page
# opened with the shell, and the target folder saved to dodozed.ini at program end. Before
# that, "Select Directory" makes a new folder in the folder browser, and an export with an asset
# missing beside the program ends in an error box with nothing written.
set -euo pipefail
src=${TALVO_SOURCE_DIR:?}
win=${TALVO_WIN_DIR:-${TALVO_WIN32_DIR:?}}
wine=${TALVO_WINE:-wine}
native_bin=${DODOZED_NATIVE_BIN:-$win/../native/bin}
capture=$src/dodozed/samples/nordwind.capture
drive_c=${WINEPREFIX:?}/drive_c
driver=$win/bin/dodozed_html_wine_driver.exe
main_driver=$win/bin/dodozed_wine_driver.exe
hostsim=$win/bin/hostsim.exe

for t in dodozed-cli dodozed-hostpages sitecheck; do
  [ -x "$native_bin/$t" ] || { echo "$t not built in $native_bin"; exit 1; }
done

work=$(mktemp -d /tmp/dodozed-html-wine.XXXXXX)
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    sleep 1
    kill -9 "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$work" "$drive_c/TALVO" "$drive_c/Export" "$drive_c/test.docreferences" "$drive_c/opened.txt"
}
trap cleanup EXIT

winpath() { echo "Z:${1//\//\\}"; }
run() { timeout 200 "$wine" "$@" 2>/dev/null | tr -d '\r'; }
fail() { echo "FAIL: $*"; exit 1; }

# The host's pages of the sample model, where its header says they are.
host=$drive_c/TALVO/Models/Nordwind/HTML
rm -rf "$drive_c/TALVO" "$drive_c/Export" "$drive_c/test.docreferences" "$drive_c/opened.txt"
"$native_bin/dodozed-hostpages" "$capture" "$host"

# What the headless tool writes for the same capture and pages.
"$native_bin/dodozed-cli" export "$capture" --target "$work/native" --html-folder "$host" \
  --docrefs "$work/native.docreferences" >"$work/native.log" 2>&1 || { cat "$work/native.log"; fail "dodozed-cli export"; }

# The shell opens pages with a command that only notes what it was asked to open.
"$wine" reg add 'HKCR\.html' /ve /d talvotest.page /f >/dev/null 2>&1
"$wine" reg add 'HKCR\talvotest.page\shell\open\command' /ve /d 'C:\windows\system32\cmd.exe /c echo %1>C:\opened.txt' /f >/dev/null 2>&1

mkdir -p "$work/app"
cp -r "$win/dist/dodozed.exe" "$win/dist/snippets" "$win/dist/assets" "$work/app/"
"$wine" "$work/app/dodozed.exe" >/dev/null 2>&1 &
app_pid=$!
run "$main_driver" wait >/dev/null || fail "the main window did not come up"
run "$hostsim" copydata "$(winpath "$capture")" || fail "hostsim"

# "Select Directory": the browser starts at the field's folder and makes a new folder there.
mkdir -p "$drive_c/Export"
run "$driver" browse 'C:\Export' | tee "$work/browse.txt" || fail "the folder browser"
grep -qx 'target: C:\\Export\\New Folder' "$work/browse.txt" || fail "the chosen folder is not in the field"
[ -d "$drive_c/Export/New Folder" ] || fail "the folder browser made no folder"

target='C:\Export\Nordwind site'
# Install data missing beside the program: an error box naming it, nothing written, the dialog
# stays open and no "Export finished".
mv "$work/app/assets/tree.js" "$work/tree.js"
run "$driver" refused "$target" | tee "$work/refused.txt" || fail "the refused export"
grep -q '^box: .*assets\\tree\.js' "$work/refused.txt" || fail "the error does not name assets\\tree.js"
[ ! -e "$drive_c/Export/Nordwind site" ] || fail "the refused export wrote into the target folder"
mv "$work/tree.js" "$work/app/assets/tree.js"

run "$driver" export "$target" | tee "$work/driver.txt" || fail "the export dialog"
size=$(sed -n 's/^size: //p' "$work/driver.txt")
[ "${size%x*}" -ge 550 ] && [ "${size#*x}" -ge 276 ] || fail "dialog size $size, less than 550x276"
grep -qx "model: Nordwind Trading" "$work/driver.txt" || fail "model name"
grep -qx 'path: C:\\TALVO\\Models\\Nordwind' "$work/driver.txt" || fail "model path"
grep -qx "title: Model Nordwind Trading" "$work/driver.txt" || fail "title field"
grep -q "^box: .*Export finished" "$work/driver.txt" || fail "no \"Export finished\""
if grep "^box:" "$work/driver.txt" | grep -vq "Export finished"; then fail "unexpected message box"; fi

site="$drive_c/Export/Nordwind site"
[ -f "$site/starthere.html" ] || fail "no front page"
"$native_bin/sitecheck" "$site" || fail "broken links in the site written under Wine"
diff -r -I 'exported' "$work/native" "$site" || fail "the site differs from dodozed-cli's"
cmp "$work/native.docreferences" "$drive_c/test.docreferences" || fail "c:\\test.docreferences"
for _ in $(seq 1 50); do [ -s "$drive_c/opened.txt" ] && break; sleep 0.2; done
grep -qi 'starthere.html' "$drive_c/opened.txt" || fail "the front page was not opened"

run "$main_driver" close >/dev/null || fail "close"
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app_pid" 2>/dev/null; then fail "dodozed.exe still running after Close"; fi
wait "$app_pid" || true
app_pid=
tr -d '\r' <"$work/app/dodozed.ini" | grep -qx 'HTML Target Folder=C:\\Export\\Nordwind site' ||
  fail "the target folder was not saved to dodozed.ini"
echo "HTML export under Wine: ok"
