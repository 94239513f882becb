#!/usr/bin/env bash
# The geometry test under Wine: every dialog and window, checked for fit and photographed.
# The program runs in a Wine virtual desktop of 1024 x 768 (Wine draws the frames and captions
# there, as a Windows desktop does), from a folder of its own with the exporter's settings file
# beside it (the Debug page shown). The database import reads the sample database of the native
# build through a data source of the test's own (TalvoOrders). Screenshots: OUTDIR/*.png.
#   run.sh PROGRAM.exe OUTDIR [NAME...]
set -euo pipefail
src=${TALVO_SOURCE_DIR:?}
win=${TALVO_WIN_DIR:-${TALVO_WIN32_DIR:?}}
wine=${TALVO_WINE:-wine}
program=$1 out=$2
shift 2

winpath() { echo "Z:${1//\//\\}"; }
native=$src/build/native/bin
[ -e "$native/dbclimp-sample.db" ] || { echo "missing $native/dbclimp-sample.db (build the native tree first)"; exit 1; }
work=$(mktemp -d /tmp/geometry-wine.XXXXXX)
name=$(basename "$program")
desktop_key="HKCU\\Software\\Wine\\AppDefaults\\$name\\Explorer"
cleanup() {
  "$wine" reg delete "HKCU\\Software\\Wine\\AppDefaults\\$name" /f >/dev/null 2>&1 || true
  "$wine" reg delete 'HKCU\Software\Wine\Drivers' /v Audio /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$src/dbclimp/tests/odbc_env.sh"
dbclimp_odbc_env "$work/odbc"
dbclimp_sqlite_dsn "$work/odbc" TalvoOrders "$native/dbclimp-sample.db"

"$wine" reg add "$desktop_key" /v Desktop /d talvo-geometry /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v talvo-geometry /d 1024x768 /f >/dev/null 2>&1

cp "$program" "$work/"
printf '[Debug]\r\nTab Enabled=1\r\n' >"$work/${name%.exe}.ini"
rm -rf "$out"
mkdir -p "$out"
# The voice recorder's chooser comes up when the test's DDE client pokes it. It needs the
# system's codecs, not a sound device: Wine's sound driver is switched off for the run, so that
# the run does not depend on whatever sound system the machine or an earlier test left.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
export GEOMETRY_DDE_CLIENT
GEOMETRY_DDE_CLIENT=$(winpath "$win/bin/sndserv_dde_client.exe")
status=0
timeout 900 "$wine" "$work/$name" "$(winpath "$out")" "$(winpath "$win/dist")" \
  "$(winpath "$src/dodozed/samples/nordwind.capture")" "$@" 2>/dev/null | tr -d '\r' || status=$?
ls "$out"/*.png >/dev/null 2>&1 || { echo "FAIL: no screenshot in $out"; exit 1; }
exit $status
