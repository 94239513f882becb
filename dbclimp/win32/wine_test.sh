#!/usr/bin/env bash
# dbclimp.dll under Wine, loaded by a test host as the host loads it. Its data sources come
# from an odbc.ini of the test (ODBCSYSINI, ODBCINI); Wine's ODBC hands the calls to unixODBC
# of the same architecture, which loads that architecture's SQLite driver.
#  1. The sample import walked through the real dialogs: the files equal dbclimp-cli's for the
#     same choices, and the calls answer the same.
#  2. Close at once (Alt+C, its mnemonic): no file, the integer stays 0.
#  3. The title bar's close box of the table selection ends the dialogs the same way.
# Runs in the Windows tree given by TALVO_WIN_DIR (its dist/ and bin/), with the Wine loader
# from TALVO_WINE (scripts/wine-env.sh chooses it when the test runs on its own).
set -euo pipefail
src=${TALVO_SOURCE_DIR:?}
win=${TALVO_WIN_DIR:-${TALVO_WIN32_DIR:?}}
[ -n "${TALVO_WINE:-}" ] || source "$src/scripts/wine-env.sh"
native=$src/build/native/bin
run=$src/tests/wine/run-exe.sh
source "$src/dbclimp/tests/odbc_env.sh"
source "$src/dbclimp/tests/sample_args.sh"
for f in "$native/dbclimp-cli" "$native/dbclimp-sample.db" "$win/dist/dbclimp.dll" "$win/bin/dbclimp_wine_host.exe"; do
  [ -e "$f" ] || { echo "missing $f (build the native tree and $win first)"; exit 1; }
done
tmp=$(mktemp -d /tmp/dbclimp-wine.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
winpath() { echo "Z:${1//\//\\}"; }

dbclimp_odbc_env "$tmp/odbc"
dbclimp_sqlite_dsn "$tmp/odbc" TalvoOrders "$native/dbclimp-sample.db"
dbclimp_sqlite_dsn "$tmp/odbc" TalvoEmpty "$tmp/empty.db"
printf '%s\n' "$SAMPLE_ROLES" >"$tmp/roles.txt"

"$native/dbclimp-cli" --dsn TalvoOrders "${SAMPLE_ARGS[@]}" --out "$tmp/native" >"$tmp/native.out" 2>&1 ||
  { cat "$tmp/native.out"; fail "dbclimp-cli"; }

host() {  # host MODE LIBDIR OUTDIR [ROLES]
  local mode=$1 lib=$2 out=$3
  shift 3
  mkdir -p "$lib" "$out"
  cp "$win/dist/dbclimp.dll" "$lib/"
  bash "$run" "$win/bin/dbclimp_wine_host.exe" "$(winpath "$lib/dbclimp.dll")" "$(winpath "$out")" "$mode" "$@" \
    2>"$tmp/$mode.err" | tr -d '\r' >"$tmp/$mode.out" || { cat "$tmp/$mode.out" "$tmp/$mode.err"; fail "host $mode"; }
  cat "$tmp/$mode.out"
}

host import "$tmp/lib" "$tmp/wine" "$(winpath "$tmp/roles.txt")"
grep '^result: ' "$tmp/import.out" | cmp - "$tmp/native.out" || fail "the calls answered otherwise than dbclimp-cli's"
if grep -q '^box: ' "$tmp/import.out"; then fail "unexpected message box"; fi
diff -r "$tmp/native" "$tmp/wine" || fail "the diagrams differ from dbclimp-cli's"
[ "$(ls "$tmp/wine" | wc -l)" = 9 ] || fail "expected nine diagrams"

for mode in close titlebar; do
  host "$mode" "$tmp/lib-$mode" "$tmp/out-$mode"
  [ "$(grep '^result: ' "$tmp/$mode.out")" = "result: 0" ] || fail "$mode: the integer must stay 0"
  [ -z "$(ls -A "$tmp/out-$mode")" ] && [ ! -e "$tmp/lib-$mode/bwrite.eif" ] || fail "$mode: a file was written"
done
echo "dbclimp wine test passed"
