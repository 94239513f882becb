#!/usr/bin/env bash
# dbclimp-cli against databases that fail or are made to hurt, one generated SQLite database
# per case, each with the exit code and the message it must give (see the table below). Then
# --out on a run that fails: the diagrams of the earlier run stay as they were.
# Usage: hostile_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$1
src=$2
source "$src/dbclimp/tests/odbc_env.sh"
tmp=$(mktemp -d /tmp/dbclimp-hostile.XXXXXX)
locker=
cleanup() {
  [ -z "$locker" ] || kill "$locker" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
cli=$bin/dbclimp-cli
dbclimp_odbc_env "$tmp/odbc"

# --- the databases ---

db() { sqlite3 "$tmp/$1.db"; }
# N copies of the letter L, made by the database.
repeat() { echo "replace(hex(zeroblob($1)), '00', '$2')"; }

db long <<SQL
CREATE TABLE classes ("Class Name" TEXT);
INSERT INTO classes VALUES ('A'), ($(repeat 1024 x)), ('B'), ($(repeat 1025 y)), ('C');
SQL
# A value of 16 MB: refused as soon as its length is known.
db huge <<SQL
CREATE TABLE classes ("Class Name" TEXT);
INSERT INTO classes VALUES ('A'), ($(repeat 16777216 z)), ('C');
SQL
# An attribute key of 16 MB is taken as it stands (no class has it).
db hugekey <<SQL
CREATE TABLE classes ("Class Name" TEXT, "Key" TEXT);
INSERT INTO classes VALUES ('A', 'k');
CREATE TABLE attributes ("Key" TEXT, "Name" TEXT);
INSERT INTO attributes VALUES ($(repeat 16777216 k), 'lost'), ('k', 'kept');
SQL
/usr/bin/python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(7).randbytes(20000))' >"$tmp/random.db"
printf 'CREATE TABLE classes (a TEXT);\n%.0s' $(seq 500) >"$tmp/text.db"
"$bin/dbclimp-gen" sample | sqlite3 "$tmp/sample.db"
head -c 3000 "$tmp/sample.db" >"$tmp/cut.db"
# The second row is refused for its character 1, and the fourth lies off the end of its page:
# the damage, which the driver reports after the refused row, is what the import must report.
db damaged <<SQL
PRAGMA page_size = 4096;
CREATE TABLE classes ("Class Name" TEXT);
INSERT INTO classes VALUES ('A'), ('B' || char(1)), ('C'), ('D'), ('E');
SQL
/usr/bin/python3 - "$tmp/damaged.db" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(4096)
    assert f.read(1) == b"\x0d", "the class table's page is not a leaf page"
    f.seek(4096 + 8 + 2 * 3)
    f.write((4094).to_bytes(2, "big"))
PY
cp "$tmp/sample.db" "$tmp/locked.db"
cp "$tmp/sample.db" "$tmp/briefly.db"
# Two data sources whose names are the same for their first 32 characters and longer than
# that; each must reach its own database.
sqlite3 "$tmp/sample.db" '.dump' | sqlite3 "$tmp/other.db"
sqlite3 "$tmp/other.db" "UPDATE classes SET \"Class Name\" = 'Other ' || \"Class Name\""
dbclimp_sqlite_dsn "$tmp/odbc" "Order management data source number one" "$tmp/sample.db"
dbclimp_sqlite_dsn "$tmp/odbc" "Order management data source number two" "$tmp/other.db"

# Another program holds a lock: the first for as long as the test runs, the second for a second.
hold() {  # hold DB SECONDS
  exec /usr/bin/python3 -c '
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("BEGIN EXCLUSIVE")
print("locked", flush=True)
time.sleep(float(sys.argv[2]))
c.execute("COMMIT")' "$1" "$2"
}

# --- the cases ---

url() { echo "Driver=SQLite3;Database=$tmp/$1.db;StepAPI=1"; }
# name | exit | text in the messages (none: no message at all) | what else must hold | arguments
# (the class table "classes" with its "Class Name" is added to every case)
cases=(
  'long|0|W6013: Bad record in Class Table - Record number 4.|classes 3|--connect "$(url long)"'
  'huge|0|W6013: Bad record in Class Table - Record number 2.|classes 1|--connect "$(url huge)"'
  'hugekey|0||attributes kept|--connect "$(url hugekey)" --attribute-table attributes --role AttrIDE=Key --role AttrIDE2=Key --role AttrNameE=Name'
  'missing|1|its file does not exist or cannot be opened (no new file is made).|no file missing.db|--connect "$(url missing)"'
  'missing-long|1|(no new file is made).|no file missing-long.db|--connect "$(url missing-long);NoCreat=0;Description=$(printf "%05000d" 0)"'
  'random|1|file is not a database|no diagram|--connect "$(url random)"'
  'text|1|file is not a database|no diagram|--connect "$(url text)"'
  'cut|1|database disk image is malformed|no diagram|--connect "$(url cut)"'
  'damaged|1|database disk image is malformed|no W6013|--connect "$(url damaged)"'
  'locked|1|is locked by another program; the import waited 2 seconds for it.|waited|--connect "$(url locked)" --lock-wait 2'
  'briefly|0|Progress: The database is locked by another program.|waited|--connect "$(url briefly)" --lock-wait 60'
  'dsn-one|0||class Customer|--dsn "Order management data source number one"'
  'dsn-two|0||class Other_Customer|--dsn "Order management data source number two"'
)
classes=(--class-table classes --role "ClassNameE=Class Name")

(hold "$tmp/locked.db" 600 >"$tmp/lock.out") &
locker=$!
until grep -q locked "$tmp/lock.out" 2>/dev/null; do sleep 0.1; done

for line in "${cases[@]}"; do
  IFS='|' read -r name code text check args <<<"$line"
  if [ "$name" = briefly ]; then
    (hold "$tmp/briefly.db" 1 >"$tmp/brief.out") &
    until grep -q locked "$tmp/brief.out" 2>/dev/null; do sleep 0.1; done
  fi
  eval "set -- $args"
  set -- "$@" "${classes[@]}"
  rc=0
  "$cli" "$@" --out "$tmp/out-$name" >"$tmp/$name.out" 2>"$tmp/$name.err" || rc=$?
  [ "$rc" = "$code" ] || { cat "$tmp/$name.out" "$tmp/$name.err"; fail "$name: exit $rc, expected $code"; }
  if [ -n "$text" ]; then
    grep -qF -- "$text" "$tmp/$name.err" || { cat "$tmp/$name.err"; fail "$name: no \"$text\""; }
  else
    [ ! -s "$tmp/$name.err" ] || { cat "$tmp/$name.err"; fail "$name: unexpected messages"; }
  fi
  main=$tmp/out-$name/bwrite-0.eif
  case $check in
    "classes "*) [ "$(grep -ac 'TYPE=CLASS'$'\x1d' "$main")" = "${check#classes }" ] || fail "$name: $check" ;;
    "class "*) grep -aq "NAME=${check#class }"$'\x1d' "$main" || fail "$name: $check" ;;
    "attributes kept") grep -aq 'ATTRIBUTES=kept'$'\x1d' "$main" || fail "$name: $check" ;;
    "no file "*) [ ! -e "$tmp/${check#no file }" ] || fail "$name: the database file was made" ;;
    "no diagram") [ ! -e "$main" ] || fail "$name: a diagram was written" ;;
    "no W6013") ! grep -q W6013 "$tmp/$name.err" || fail "$name: the damage was shown as a bad record" ;;
    waited) grep -q '^Progress: The database is locked by another program. Waiting: ' "$tmp/$name.err" ||
      fail "$name: the progress window did not say that it waits" ;;
  esac
  echo "ok: $name"
done

# --- --out: only a complete run takes the place of the earlier one ---

out=$tmp/out-folder
source "$src/dbclimp/tests/sample_args.sh"
"$cli" --connect "Driver=SQLite3;Database=$tmp/sample.db" "${SAMPLE_ARGS[@]}" --out "$out" >/dev/null 2>&1 ||
  fail "the first run"
[ "$(ls "$out" | wc -l)" = 9 ] || fail "nine diagrams expected"
cp -a "$out" "$tmp/good"
# The library's third write fails; a disk too small for the diagrams fails the copies.
rc=0
"$cli" --connect "Driver=SQLite3;Database=$tmp/other.db" "${SAMPLE_ARGS[@]}" --out "$out" --fail-write 3 \
  >/dev/null 2>&1 || rc=$?
[ "$rc" = 1 ] || fail "a failing write: exit $rc"
diff -r "$tmp/good" "$out" || fail "a failed run changed the diagrams of the earlier one"
rc=0
(
  ulimit -f 4
  trap '' XFSZ
  exec "$cli" --connect "Driver=SQLite3;Database=$tmp/other.db" "${SAMPLE_ARGS[@]}" --out "$out"
) >/dev/null 2>"$tmp/full.err" || rc=$?
[ "$rc" = 1 ] || { cat "$tmp/full.err"; fail "a full disk: exit $rc"; }
diff -r "$tmp/good" "$out" || fail "a run on a full disk changed the diagrams of the earlier one"
# A folder in the place of the last diagram: the run fails before it replaces any diagram.
rm "$out/bwrite-8.eif"
mkdir -p "$out/bwrite-8.eif/x"
rc=0
"$cli" --connect "Driver=SQLite3;Database=$tmp/other.db" "${SAMPLE_ARGS[@]}" --out "$out" >/dev/null 2>"$tmp/dir.err" ||
  rc=$?
[ "$rc" = 1 ] && grep -q 'a folder of that name is in the way' "$tmp/dir.err" || { cat "$tmp/dir.err"; fail "a folder in the way: exit $rc"; }
for d in 0 1 2 3 4 5 6 7; do cmp -s "$tmp/good/bwrite-$d.eif" "$out/bwrite-$d.eif" || fail "a folder in the way: bwrite-$d.eif replaced"; done
rm -r "$out/bwrite-8.eif"
# Files no run names so (and folders) stay when the extra diagrams are removed.
for f in bwrite-007.eif bwrite-99999999999999999999.eif notes.txt; do echo mine >"$out/$f"; done
mkdir "$out/bwrite-12.eif"
# A complete run with one diagram replaces the nine.
"$cli" --connect "Driver=SQLite3;Database=$tmp/other.db" "${SAMPLE_TABLES[@]}" --role "ClassNameE=Class Name" \
  --role "AttrIDE=Attr Key" --role "AttrIDE2=Class Code" --role "OpIDE=Op Key" --role "OpIDE2=Class Code" \
  --role "RelIDE=Class Code" --role "FromE=From Class" --role "ToE=To Class" --out "$out" >/dev/null 2>&1 ||
  fail "the last run"
[ "$(ls -A "$out" | tr '\n' ' ')" = "bwrite-0.eif bwrite-007.eif bwrite-12.eif bwrite-99999999999999999999.eif notes.txt " ] ||
  fail "after a run with one diagram: $(ls -A "$out")"
grep -aq 'NAME=Other_Customer' "$out/bwrite-0.eif" || fail "the last run's diagram is not in place"
echo "dbclimp hostile databases test passed"
