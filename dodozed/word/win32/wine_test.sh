#!/usr/bin/env bash
# The Word export of dodozed.exe under Wine, through the real "Export to Word" dialog.
# With a stand-in "Word.Application" of ours registered in this prefix, the automation calls it
# receives must equal what `dodozed-cli word --trace` records for the same model, for a new and
# for an existing document; "Select" opens the open dialog of the document. Without the
# registration the same dialog writes the .docx itself: a new one (the save dialog proposes the
# model's name), equal to `dodozed-cli word --out`'s and read back by python-docx, then appended
# to in place; an old .doc shows the error box and stays as it was. The settings go to
# dodozed.ini at program end, and the hidden PowerPoint dialog exists.
set -euo pipefail
src=${TALVO_SOURCE_DIR:?}
win=${TALVO_WIN_DIR:-${TALVO_WIN32_DIR:?}}
wine=${TALVO_WINE:-wine}
native_bin=${DODOZED_NATIVE_BIN:-$win/../native/bin}
capture=$src/dodozed/samples/nordwind.capture
drive_c=${WINEPREFIX:?}/drive_c
driver=$win/bin/dodozed_word_wine_driver.exe
main_driver=$win/bin/dodozed_wine_driver.exe
hostsim=$win/bin/hostsim.exe
stand_in=$win/bin/stand_in_word.dll
python=/usr/bin/python3
check=$src/dodozed/word/tests/docx_check.py
clsid='{6F1C2A47-3B8E-4D2A-9C41-7A0E5B9D2C13}'
pictures=$drive_c/TALVO/Models/Nordwind/WMF  # the sample's picture folder: C:\TALVO\Models\Nordwind\WMF
docs=$drive_c/WordTest

for t in dodozed-cli wmfgen; do
  [ -x "$native_bin/$t" ] || { echo "$t not built in $native_bin"; exit 1; }
done

work=$(mktemp -d /tmp/dodozed-word-wine.XXXXXX)
app_pid=
registered=
# One start of Wine's reg for each change of the registry (starts are slow under qemu).
reg_import() {
  printf '%s\r\n' "$@" >"$work/reg.reg"
  "$wine" reg import "$(winpath "$work/reg.reg")" >/dev/null 2>&1
}
register() {
  local dll
  dll=$(winpath "$stand_in")
  reg_import REGEDIT4 "" "[HKEY_CLASSES_ROOT\\Word.Application\\CLSID]" "@=\"$clsid\"" "" \
    "[HKEY_CLASSES_ROOT\\CLSID\\$clsid\\InprocServer32]" "@=\"${dll//\\/\\\\}\"" '"ThreadingModel"="Apartment"'
  registered=1
}
unregister() {
  reg_import REGEDIT4 "" "[-HKEY_CLASSES_ROOT\\Word.Application]" "[-HKEY_CLASSES_ROOT\\CLSID\\$clsid]" || true
  registered=
}
stop_app() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    sleep 1
    kill -9 "$app_pid" 2>/dev/null || true
  fi
  app_pid=
}
cleanup() {
  stop_app
  if [ -n "$registered" ]; then unregister; fi
  rm -rf "$work" "$pictures" "$docs"
}
trap cleanup EXIT

winpath() { echo "Z:${1//\//\\}"; }
run() { timeout 200 "$wine" "$@" 2>/dev/null | tr -d '\r'; }
fail() { echo "FAIL: $*"; exit 1; }

# What the headless tool records and writes for the same model.
"$native_bin/dodozed-cli" word "$capture" --trace "$work/new.trace" 2>/dev/null || fail "dodozed-cli word --trace"
"$native_bin/dodozed-cli" word "$capture" --trace "$work/existing.trace" --existing 'C:\WordTest\Report.docx' 2>/dev/null ||
  fail "dodozed-cli word --trace --existing"
rm -rf "$pictures" "$docs"
mkdir -p "$docs"
"$native_bin/wmfgen" "$capture" "$pictures" >/dev/null
"$native_bin/dodozed-cli" word "$capture" --out "$work/cli.docx" --pictures "$pictures" 2>/dev/null || fail "dodozed-cli word --out"

# The stand-in Word, registered in this prefix only.
register

mkdir -p "$work/app"
cp "$win/dist/dodozed.exe" "$work/app/"
TALVO_WORD_TRACE=$(winpath "$work/stand-in.trace") "$wine" "$work/app/dodozed.exe" >/dev/null 2>&1 &
app_pid=$!
run "$main_driver" wait >/dev/null || fail "the main window did not come up"
run "$hostsim" copydata "$(winpath "$capture")" || fail "hostsim"

# Word (the stand-in), new document.
run "$driver" export new | tee "$work/new.txt" || fail "export into a new document with Word"
for line in "ppt: visible=0 item=1 path enabled=0 select enabled=0 status bar=0" \
  "caption: Export to Word" "group: Export into ... " "items: New Document | Existing Document" "item: 0" \
  "path enabled: 0" "select: Select 0" "buttons: Start Export | Close" \
  "box: TALVO Model Exporter: Export finished" "status at box: Word started"; do
  grep -qxF "$line" "$work/new.txt" || fail "dialog: no \"$line\""
done
tr -d '\r' <"$work/stand-in.trace" >"$work/got.trace"
diff -u "$work/new.trace" "$work/got.trace" || fail "the calls Word received differ from dodozed-cli's (new document)"
rm -f "$work/stand-in.trace"

# Word, existing document.
run "$driver" export existing 'C:\WordTest\Report.docx' | tee "$work/existing.txt" || fail "export into an existing document with Word"
grep -qx "path enabled after choosing: 1" "$work/existing.txt" || fail "the path field is not enabled for an existing document"
tr -d '\r' <"$work/stand-in.trace" >"$work/got.trace"
diff -u "$work/existing.trace" "$work/got.trace" || fail "the calls Word received differ from dodozed-cli's (existing document)"

# "Select": the open dialog in the folder of the path.
: >"$docs/Chosen.docx"
run "$driver" select 'C:\WordTest\Report.docx' 'C:\WordTest\Chosen.docx' | tee "$work/select.txt" || fail "Select"
grep -qx "open dialog: Select an existing Word Document" "$work/select.txt" || fail "the open dialog's title"
grep -qx 'path: C:\\WordTest\\Chosen.docx' "$work/select.txt" || fail "the chosen document is not in the field"

# Without Word: the .docx substitute.
unregister
run "$driver" export new 'C:\WordTest\Wine.docx' | tee "$work/substitute.txt" || fail "export into a new document without Word"
grep -qx "save: Nordwind Trading.docx" "$work/substitute.txt" || fail "the save dialog's proposed name"
grep -q "^status at box: Word is not installed" "$work/substitute.txt" || fail "status without Word"
[ -f "$docs/Wine.docx" ] || fail "no document written"
"$python" "$check" "$docs/Wine.docx" "$work/new.trace" "$pictures" || fail "the document written under Wine"
"$python" - "$work/cli.docx" "$docs/Wine.docx" <<'EOF' || fail "the document differs from dodozed-cli's"
import sys, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
if a.namelist() != b.namelist():
    sys.exit("parts: %r / %r" % (a.namelist(), b.namelist()))
for n in a.namelist():
    if a.read(n) != b.read(n):
        sys.exit("part %s differs" % n)
EOF

cp "$docs/Wine.docx" "$work/before.docx"
run "$driver" export existing 'C:\WordTest\Wine.docx' >"$work/append.txt" || { cat "$work/append.txt"; fail "appending without Word"; }
"$python" "$check" "$docs/Wine.docx" "$work/new.trace" "$pictures" --earlier "$work/before.docx" ||
  fail "the document appended to under Wine"

printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 an old Word file' >"$docs/Old.doc"
cp "$docs/Old.doc" "$work/old.doc"
rc=0
run "$driver" export existing 'C:\WordTest\Old.doc' >"$work/old.txt" || rc=$?
cat "$work/old.txt"
[ "$rc" = 3 ] || fail "an old .doc: the dialog should stay open after the error box (exit $rc)"
grep -q "^box: TALVO Model Exporter: Word is not installed, and the document .*Old.doc.* Word 97-2003" "$work/old.txt" ||
  fail "the error box for an old .doc"
cmp "$docs/Old.doc" "$work/old.doc" || fail "the old .doc was changed"

run "$main_driver" close >/dev/null || fail "close"
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app_pid" 2>/dev/null; then fail "dodozed.exe still running after Close"; fi
wait "$app_pid" || true
app_pid=
tr -d '\r' <"$work/app/dodozed.ini" >"$work/ini.txt"
grep -qx 'Word Doc Path=C:\\WordTest\\Old.doc' "$work/ini.txt" || fail "Word Doc Path not saved: $(cat "$work/ini.txt")"
grep -qx 'Word Item Index=1' "$work/ini.txt" || fail "Word Item Index not saved"
echo "Word export under Wine: ok"
