#!/usr/bin/env bash
# dodozed.exe end to end under Wine: start it with the Debug page enabled, send the sample
# capture with hostsim.exe, drive its controls and its keys, and compare what it shows and the
# files its Debug buttons write (to drive C of the prefix) with what dodozed-cli gives for the
# same capture. Needs the native build of the same source tree (build/native/bin).
set -euo pipefail
src=${TALVO_SOURCE_DIR:?}
win=${TALVO_WIN_DIR:-${TALVO_WIN32_DIR:?}}
wine=${TALVO_WINE:-wine}
native_bin=${DODOZED_NATIVE_BIN:-$win/../native/bin}
capture=$src/dodozed/samples/nordwind.capture
drive_c=${WINEPREFIX:?}/drive_c
driver=$win/bin/dodozed_wine_driver.exe
hostsim=$win/bin/hostsim.exe
dumps="dedar_dd.txt dedar_md.txt nm.csv dd.csv md.csv ddnames.txt"

[ -x "$native_bin/dodozed-cli" ] || { echo "dodozed-cli not built in $native_bin"; exit 1; }

work=$(mktemp -d /tmp/dodozed-wine-test.XXXXXX)
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    sleep 1
    kill -9 "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

winpath() { echo "Z:${1//\//\\}"; }
run() { timeout 120 "$wine" "$@" 2>/dev/null | tr -d '\r'; }
fail() { echo "FAIL: $*"; exit 1; }

# What the headless tool makes of the capture.
mkdir -p "$work/native"
"$native_bin/dodozed-cli" replay "$capture" --dump "$work/native" >"$work/native/replay.txt"

# A copy of the installed folder with the Debug page switched on.
mkdir -p "$work/app"
cp "$win/dist/dodozed.exe" "$work/app/"
printf '[Debug]\r\nTab Enabled=1\r\n' >"$work/app/dodozed.ini"
for f in $dumps; do rm -f "$drive_c/$f"; done

"$wine" "$work/app/dodozed.exe" >/dev/null 2>&1 &
app_pid=$!

start=$(run "$driver" wait) || fail "the main window did not come up"
echo "$start"
grep -qx "caption: TALVO Model Exporter" <<<"$start" || fail "caption"
grep -qx "status: Initial" <<<"$start" || fail "status bar does not start at Initial"
grep -qx "pages: 2" <<<"$start" || fail "the Debug page is not shown"
grep -qx "debug enabled: 1" <<<"$start" || fail "the Debug page is not enabled"
before=$(run "$driver" state)
grep -qx "buttons: html=0 word=0 ppt=0" <<<"$before" || fail "export buttons enabled before a model"

run "$hostsim" copydata "$(winpath "$capture")" || fail "hostsim"
run "$driver" state >"$work/state.txt"
diff -u "$work/native/replay.txt" "$work/state.txt" || fail "log, status or buttons differ from dodozed-cli"

# The keyboard, through the program's own message loop.
run "$driver" keys | tee "$work/keys.txt" || fail "keyboard"
for line in "focus: html" "tab: word" "enter: Export to Word" "esc: closed" "alt+h: Export to HTML" \
  "alt+t: title" "esc: in the tray"; do
  grep -qxF "$line" "$work/keys.txt" || fail "keyboard: no \"$line\""
done

run "$driver" debug >"$work/showdata.txt"
diff -u <(tr -d '\r' <"$work/native/showdata.txt") "$work/showdata.txt" || fail "ShowData differs"
for f in $dumps; do
  [ -f "$drive_c/$f" ] || fail "c:\\$f not written"
  cmp "$work/native/$f" "$drive_c/$f" || fail "c:\\$f differs from dodozed-cli's"
done

run "$driver" tray || fail "tray"
run "$driver" close || fail "close"
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app_pid" 2>/dev/null; then fail "dodozed.exe still running after Close"; fi
wait "$app_pid" || true
app_pid=
for f in $dumps; do rm -f "$drive_c/$f"; done

# Without the settings file the Debug page stays hidden, and its buttons write nothing.
rm -f "$work/app/dodozed.ini"
"$wine" "$work/app/dodozed.exe" >/dev/null 2>&1 &
app_pid=$!
start=$(run "$driver" wait) || fail "the main window did not come up a second time"
grep -qx "pages: 1" <<<"$start" || fail "the Debug page is shown without the setting"
grep -qx "debug enabled: 0" <<<"$start" || fail "the Debug page is enabled without the setting"
run "$driver" debug >/dev/null
[ ! -f "$drive_c/ddnames.txt" ] || fail "a hidden Debug button wrote its file"
run "$driver" close || fail "close"
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app_pid" 2>/dev/null; then fail "dodozed.exe still running after Close"; fi
wait "$app_pid" || true
app_pid=
echo "dodozed under Wine: ok"
