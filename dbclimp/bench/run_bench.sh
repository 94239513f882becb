#!/usr/bin/env bash
# The import benchmark: N class rows and N attribute rows (by default 1,000,000 each) in a
# SQLite database, imported by dbclimp-cli through ODBC and the SQLite driver (reading both
# tables, attaching the attributes, writing the main diagram), beside the sqlite3 shell
# dumping the same tables as CSV. Prints both times and their ratio.
#   run_bench.sh [N]             an optimised build without sanitizers, made here
#   run_bench.sh --cli PATH [N]  with a dbclimp-cli already built (the test run uses this)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
cli=
if [ "${1:-}" = --cli ]; then
  cli=$2
  shift 2
fi
n=${1:-1000000}
out=build/bench/dbclimp
mkdir -p "$out"
if [ -z "$cli" ]; then
  cli=$out/dbclimp-cli
  g++ -std=c++17 -O2 -DNDEBUG -I. dbclimp/cli/dbclimp_cli.cc dbclimp/odbc/odbc_data_access.cc dbclimp/choices.cc \
    dbclimp/data_access.cc dbclimp/dialogs.cc dbclimp/export.cc dbclimp/library.cc dbclimp/messages.cc \
    dbclimp/work_folder.cc dbclimp/key_index.cc dbclimp/read_tables.cc dbclimp/text_store.cc common/text.cc common/format.cc common/messagebox.cc common/filesystem.cc \
    common/ini.cc common/clock.cc common/bytes.cc common/posix/system_posix.cc common/large_memory.cc -lodbc -lodbcinst -pthread -o "$cli"
  g++ -std=c++17 -O2 dbclimp/tools/dbclimp_gen.cc -o "$out/dbclimp-gen"
  gen=$out/dbclimp-gen
else
  gen=$(dirname "$cli")/dbclimp-gen
fi
source "$src/dbclimp/tests/odbc_env.sh"
tmp=$(mktemp -d /tmp/dbclimp-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
dbclimp_odbc_env "$tmp/odbc"

db=$tmp/bench.db
"$gen" synthetic "$n" | sqlite3 "$db"

now() { date +%s.%N; }
t0=$(now)
"$cli" --connect "Driver=SQLite3;Database=$db;StepAPI=1" --class-table classes --attribute-table attributes \
  --role "ClassNameE=Class Name" --role "ClassSTE=Stereotype" --role "ClassDescE=Description" \
  --role "AttrIDE=Attr Key" --role "AttrIDE2=Class Key" --role "AttrNameE=Attribute Name" \
  --role "AttrTypeE=Data Type" --role "AttrValE=Initial Value" --out "$tmp/out" >"$tmp/cli.out" 2>"$tmp/cli.err"
t1=$(now)
sqlite3 -csv "$db" 'SELECT * FROM "classes";' >"$tmp/classes.csv"
sqlite3 -csv "$db" 'SELECT * FROM "attributes";' >"$tmp/attributes.csv"
t2=$(now)

[ "$(tr '\n' ' ' <"$tmp/cli.out")" = "result: 1 result: 0 " ] || { cat "$tmp/cli.out" "$tmp/cli.err"; exit 1; }
[ "$(wc -l <"$tmp/classes.csv")" = "$n" ] || { echo "the dump holds $(wc -l <"$tmp/classes.csv") rows"; exit 1; }
expected=$((n > 1400 ? 1400 : n))
[ "$(grep -ac '^TYPE=CLASS' "$tmp/out/bwrite-0.eif")" = "$expected" ] || { echo "wrong main diagram"; exit 1; }
awk -v n="$n" -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {
  imp = b - a; dump = c - b;
  printf "rows: %d classes + %d attributes\n", n, n;
  printf "import through ODBC: %.2f s\nsqlite3 -csv dump:  %.2f s\nratio: %.2f (aim: at most 1.5)\n", imp, dump, imp / dump
}'
