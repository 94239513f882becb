#!/usr/bin/env bash
# dbclimp-cli on the sample database through ODBC and the SQLite driver: the whole protocol
# with separate class diagrams, the same import by data source name and by connection string,
# the continue question answered with Cancel, a disk that fills up, and the choices the dialogs
# would refuse.
# Usage: cli_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$1
src=$2
source "$src/dbclimp/tests/odbc_env.sh"
source "$src/dbclimp/tests/sample_args.sh"
tmp=$(mktemp -d /tmp/dbclimp-cli-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cli=$bin/dbclimp-cli

dbclimp_odbc_env "$tmp/odbc"
dbclimp_sqlite_dsn "$tmp/odbc" TalvoOrders "$bin/dbclimp-sample.db"

# By data source name: the main diagram and one diagram per class (eight), then 0.
"$cli" --dsn TalvoOrders "${SAMPLE_ARGS[@]}" --out "$tmp/dsn" >"$tmp/dsn.out" 2>"$tmp/dsn.err" ||
  { cat "$tmp/dsn.err"; fail "dbclimp-cli --dsn"; }
[ "$(grep -c '^result: 1$' "$tmp/dsn.out")" = 9 ] || fail "expected nine diagrams: $(cat "$tmp/dsn.out")"
[ "$(tail -n 1 "$tmp/dsn.out")" = "result: 0" ] || fail "the last call must answer 0"
[ ! -s "$tmp/dsn.err" ] || { cat "$tmp/dsn.err"; fail "unexpected message boxes"; }
for d in 0 1 2 3 4 5 6 7 8; do [ -s "$tmp/dsn/bwrite-$d.eif" ] || fail "bwrite-$d.eif missing"; done
[ ! -e "$tmp/dsn/bwrite-9.eif" ] || fail "one diagram too many"
head -c 40 "$tmp/dsn/bwrite-0.eif" | grep -q 'NAME=Diagram_0_Main' || fail "main diagram title"
grep -aq 'NAME=Diagram_5_X2nd_Address' "$tmp/dsn/bwrite-5.eif" || fail "identifier of the class 2nd Address"
grep -aq 'NAME=Diagram_7_Payment_Method' "$tmp/dsn/bwrite-7.eif" || fail "identifier of Payment.Method"
# The relation to WAREHOUSE names no class and is dropped: eight associations in the main diagram.
[ "$(grep -ac 'TYPE=ASSOCIATION' "$tmp/dsn/bwrite-0.eif")" = 8 ] || fail "associations of the main diagram"
# Every file ends in RS RS and uses CR LF.
for f in "$tmp"/dsn/*.eif; do
  [ "$(tail -c 2 "$f" | od -An -tx1 | tr -d ' \n')" = 1e1e ] || fail "$f does not end in RS RS"
  if tr -d '\r' <"$f" | cmp -s - "$f"; then fail "$f has no CR LF"; fi
done

# By connection string: the same files.
"$cli" --connect "Driver=SQLite3;Database=$bin/dbclimp-sample.db" "${SAMPLE_ARGS[@]}" --out "$tmp/connect" \
  >"$tmp/connect.out" 2>&1 || { cat "$tmp/connect.out"; fail "dbclimp-cli --connect"; }
diff -r "$tmp/dsn" "$tmp/connect" || fail "--connect differs from --dsn"

# A disk that fills up at the first diagram or at the fourth: E6006 as an error box, the host
# is told 0, and the run exits 1, never 0.
for n in 1 4; do
  rc=0
  "$cli" --dsn TalvoOrders "${SAMPLE_ARGS[@]}" --fail-write $n --out "$tmp/full$n" >"$tmp/full.out" 2>"$tmp/full.err" || rc=$?
  [ "$rc" = 1 ] || fail "disk full at write $n: exit $rc"
  [ "$(grep -c '^result: 1$' "$tmp/full.out")" = $((n - 1)) ] || fail "disk full at write $n: $(cat "$tmp/full.out")"
  [ "$(tail -n 1 "$tmp/full.out")" = "result: 0" ] || fail "disk full at write $n: the last call must answer 0"
  grep -q '^MessageBox: TALVO Database Import Utility: E6006: Unable to write file bwrite.eif!' "$tmp/full.err" ||
    fail "disk full at write $n: $(cat "$tmp/full.err")"
done

# Without separate diagrams and without relations: one diagram, no association.
"$cli" --dsn TalvoOrders "${SAMPLE_TABLES[@]}" --no-relations --role "ClassNameE=Class Name" \
  --role "AttrIDE=Attr Key" --role "AttrIDE2=Class Code" --role "AttrNameE=Attribute Name" \
  --role "OpIDE=Op Key" --role "OpIDE2=Class Code" --role "OpNameE=Operation Name" --out "$tmp/plain" >"$tmp/plain.out"
[ "$(tr '\n' ' ' <"$tmp/plain.out")" = "result: 1 result: 0 " ] || fail "plain import: $(cat "$tmp/plain.out")"
! grep -aq ASSOCIATION "$tmp/plain/bwrite-0.eif" || fail "associations without relations import"
grep -aq 'ATTRIBUTES=customer_id' "$tmp/plain/bwrite-0.eif" || fail "attribute list of Customer"

# The continue question every 50 separate diagrams, answered with Cancel: diagrams 0 to 50.
"$bin/dbclimp-gen" synthetic 60 >"$tmp/synthetic.sql"
sqlite3 "$tmp/synthetic.db" <"$tmp/synthetic.sql"
"$cli" --connect "Driver=SQLite3;Database=$tmp/synthetic.db" --class-table classes --separate \
  --role "ClassNameE=Class Name" --cancel-question --out "$tmp/cancel" >"$tmp/cancel.out" 2>"$tmp/cancel.err"
[ "$(grep -c '^result: 1$' "$tmp/cancel.out")" = 51 ] || fail "Cancel: $(grep -c '^result: 1$' "$tmp/cancel.out") diagrams"
[ "$(tail -n 1 "$tmp/cancel.out")" = "result: 0" ] || fail "Cancel must answer 0"
grep -qx 'MessageBox: TALVO Database Import Utility: 50 separate CL diagrams are already exported.\\nDo you wish to continue?' \
  "$tmp/cancel.err" || fail "the continue question: $(cat "$tmp/cancel.err")"

# Choices the dialogs refuse: exit 2 with a clear error, nothing written.
refuse() {
  local why=$1
  shift
  local rc=0
  "$cli" --dsn TalvoOrders "$@" --out "$tmp/refused" >"$tmp/refused.out" 2>&1 || rc=$?
  [ "$rc" = 2 ] || fail "$why: exit $rc"
  grep -q "$why" "$tmp/refused.out" || fail "$why: $(cat "$tmp/refused.out")"
  [ -z "$(ls -A "$tmp/refused" 2>/dev/null)" ] || fail "$why: files written"
}
refuse "required roles not mapped: AttrIDE2" --class-table classes --attribute-table attributes \
  --role "ClassNameE=Class Name" --role "AttrIDE=Attr Key"
refuse "required roles not mapped: ClassNameE" --class-table classes
refuse 'no table "missing"' --class-table missing --role "ClassNameE=Class Name"
refuse 'no field "Nope"' --class-table classes --role "ClassNameE=Nope"
refuse "cannot be mapped" --class-table classes --role "ClassNameE=Class Name" --role "AttrIDE=Attr Key"
refuse 'no role field named "Bogus"' --class-table classes --role "Bogus=x"
rc=0
"$cli" --dsn Elsewhere --class-table classes --role "ClassNameE=Class Name" >/dev/null 2>"$tmp/err" || rc=$?
[ "$rc" = 2 ] && grep -q 'no data source named "Elsewhere"' "$tmp/err" || fail "unknown data source: $rc"

# Answers that cannot be written (a full disk under standard output) are no success.
rc=0
"$cli" --dsn TalvoOrders "${SAMPLE_ARGS[@]}" >/dev/full 2>"$tmp/err" || rc=$?
[ "$rc" = 1 ] && grep -q 'cannot write the answers' "$tmp/err" || fail "standard output on a full disk: $rc"

# A database that cannot be opened: its error as a message box, exit 1.
rc=0
"$cli" --connect "Driver=NoSuchDriver;Database=x" --class-table classes --role "ClassNameE=Class Name" \
  >/dev/null 2>"$tmp/err" || rc=$?
[ "$rc" = 1 ] && grep -q '^MessageBox: TALVO Database Import Utility: Cannot open the database' "$tmp/err" ||
  fail "unopenable database: $rc $(cat "$tmp/err")"
echo "dbclimp-cli test passed"
