#!/usr/bin/env bash
# The sample import through a real database server: a throwaway PostgreSQL cluster in a
# temporary folder (its socket there too, no TCP listener), loaded with the same script as the
# SQLite sample, read through the PostgreSQL ODBC driver. The EIF files must equal those of
# the SQLite import. Then tables of one name in several schemas (each read from its own schema,
# whatever the search path), names with "\", "_" and quotes, and a table that another session
# has locked. The cluster is stopped and removed at the end, whatever happens.
# Usage: postgres_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$1
src=$2
source "$src/dbclimp/tests/odbc_env.sh"
source "$src/dbclimp/tests/sample_args.sh"
fail() { echo "FAIL: $*"; exit 1; }

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/initdb" ] || fail "PostgreSQL's server programs are not installed (package postgresql)"
tmp=$(mktemp -d /tmp/dbclimp-pg-test.XXXXXX)
chmod 755 "$tmp"
pgdata=$tmp/cluster
sock=$tmp/socket
mkdir -p "$pgdata" "$sock"
# The server refuses to run as root: there it runs as the postgres account.
as_server() { "$@"; }
if [ "$(id -u)" = 0 ]; then
  chown postgres: "$pgdata" "$sock"
  as_server() { runuser -u postgres -- "$@"; }
fi
stop() {
  if [ -f "$pgdata/postmaster.pid" ]; then
    as_server "$pgbin/pg_ctl" -D "$pgdata" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap stop EXIT

# The port only names the socket file inside our own folder.
port=$((20000 + $$ % 20000))
as_server "$pgbin/initdb" -D "$pgdata" -A trust -U talvo -E UTF8 --locale=C >"$tmp/initdb.log" 2>&1 ||
  { cat "$tmp/initdb.log"; fail "initdb"; }
as_server "$pgbin/pg_ctl" -D "$pgdata" -l "$sock/server.log" -w -t 60 \
  -o "-c listen_addresses='' -k $sock -p $port -c fsync=off" start >/dev/null ||
  { cat "$sock/server.log"; fail "the server did not start"; }
psql=(psql -X -q -v ON_ERROR_STOP=1 -h "$sock" -p "$port" -U talvo)
"${psql[@]}" -d postgres -c 'CREATE DATABASE orders'
"$bin/dbclimp-gen" sample | "${psql[@]}" -d orders -f - >/dev/null

dbclimp_odbc_env "$tmp/odbc"
dbclimp_sqlite_dsn "$tmp/odbc" TalvoOrders "$bin/dbclimp-sample.db"
dbclimp_postgres_dsn "$tmp/odbc" TalvoOrdersServer "$sock" "$port" orders talvo

"$bin/dbclimp-cli" --dsn TalvoOrders "${SAMPLE_ARGS[@]}" --out "$tmp/sqlite" >"$tmp/sqlite.out" 2>&1 ||
  { cat "$tmp/sqlite.out"; fail "the SQLite import"; }
"$bin/dbclimp-cli" --dsn TalvoOrdersServer "${SAMPLE_ARGS[@]}" --out "$tmp/server" >"$tmp/server.out" 2>&1 ||
  { cat "$tmp/server.out"; fail "the PostgreSQL import"; }
cmp "$tmp/sqlite.out" "$tmp/server.out" || fail "the calls answered differently"
[ "$(ls "$tmp/server" | wc -l)" = 9 ] || fail "expected nine diagrams from the server"
diff -r "$tmp/sqlite" "$tmp/server" || fail "the EIF files differ between SQLite and PostgreSQL"

"${psql[@]}" -d orders <<'SQL'
CREATE SCHEMA aaa;
CREATE SCHEMA "odd ""schema""";
CREATE TABLE aaa.people ("name" TEXT);
CREATE TABLE public.people ("name" TEXT);
CREATE TABLE "odd ""schema""".people ("name" TEXT);
CREATE SCHEMA a;
CREATE TABLE a."b.c" ("name" TEXT);
CREATE TABLE public."b.c" ("name" TEXT);
CREATE TABLE public."a.b.c" ("name" TEXT);
INSERT INTO a."b.c" VALUES ('In a');
INSERT INTO public."b.c" VALUES ('In public');
INSERT INTO public."a.b.c" VALUES ('Dotted name');
CREATE TABLE "a\_b" ("name" TEXT);
CREATE TABLE "a_b" ("name" TEXT);
INSERT INTO aaa.people VALUES ('In aaa');
INSERT INTO public.people VALUES ('In public');
INSERT INTO "odd ""schema""".people VALUES ('In odd schema');
INSERT INTO "a\_b" VALUES ('Backslash and underscore');
INSERT INTO "a_b" VALUES ('Underscore');
SQL
# table as listed | exit | the class it gives, or the refusal
cases=(
  'people|2|the database has no table "people"'
  'public.people|0|In_public'
  'aaa.people|0|In_aaa'
  'odd "schema".people|0|In_odd_schema'
  'a.b.c|0|Dotted_name'
  '"a"."b.c"|0|In_a'
  '"public"."b.c"|0|In_public'
  'a\_b|0|Backslash_and_underscore'
  'a_b|0|Underscore'
)
for line in "${cases[@]}"; do
  IFS='|' read -r table code expected <<<"$line"
  rc=0
  rm -rf "$tmp/schema"
  "$bin/dbclimp-cli" --dsn TalvoOrdersServer --class-table "$table" --role ClassNameE=name --out "$tmp/schema" \
    >"$tmp/schema.out" 2>&1 || rc=$?
  [ "$rc" = "$code" ] || { cat "$tmp/schema.out"; fail "table $table: exit $rc, expected $code"; }
  if [ "$code" = 0 ]; then
    grep -aq "NAME=$expected"$'\x1d' "$tmp/schema/bwrite-0.eif" || fail "table $table: no class $expected"
  else
    grep -qF "$expected" "$tmp/schema.out" || { cat "$tmp/schema.out"; fail "table $table: $expected"; }
  fi
done

# The rows come through a cursor, a batch at a time: by default the driver received a whole
# result before the first row (300,000 rows of 200 characters took 95 MB in the host's process).
"${psql[@]}" -d orders -c "CREATE TABLE many AS SELECT 'C' || i AS name FROM generate_series(1, 3000) i"
before=$(wc -l <"$sock/server.log")
PGOPTIONS="-c log_statement=all" "$bin/dbclimp-cli" --dsn TalvoOrdersServer --class-table many --role ClassNameE=name \
  >"$tmp/many.out" 2>&1 || { cat "$tmp/many.out"; fail "the import of many rows"; }
tail -n +"$before" "$sock/server.log" | grep -q 'cursor .*for SELECT "name" FROM "public"."many"' ||
  fail "the rows of a table were not read through a cursor"

# Another session holds the class table locked: the import waits a bounded time, then says so.
"${psql[@]}" -d orders -c "BEGIN; LOCK TABLE classes IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(60); COMMIT;" \
  >/dev/null 2>&1 &
locker=$!
until "${psql[@]}" -d orders -tA -c "SELECT count(*) FROM pg_locks WHERE mode = 'AccessExclusiveLock' AND relation = 'classes'::regclass" |
  grep -qx 1; do sleep 0.1; done
rc=0
"$bin/dbclimp-cli" --dsn TalvoOrdersServer "${SAMPLE_ARGS[@]}" --lock-wait 2 >"$tmp/locked.out" 2>&1 || rc=$?
kill "$locker" 2>/dev/null || true
[ "$rc" = 1 ] || { cat "$tmp/locked.out"; fail "a locked table: exit $rc"; }
grep -q 'is locked by another program; the import waited 2 seconds for it' "$tmp/locked.out" ||
  { cat "$tmp/locked.out"; fail "a locked table: no message"; }
echo "dbclimp PostgreSQL test passed"
