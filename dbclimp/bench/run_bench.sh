#!/usr/bin/env bash
# The import benchmark: N class rows and N attribute rows (by default 1,000,000 each) in a
# SQLite database, imported by dbclimp-cli through ODBC and the SQLite driver (reading both
# tables, attaching the attributes, writing the main diagram), beside the sqlite3 shell
# dumping the same tables as CSV. Runs both in turns and prints the medians of their wall
# times and their ratio (goal: at most 1.2), and the import's peak memory against its goal of
# 64 MB (the library runs inside the 32-bit host's address space).
#   run_bench.sh [--runs R] [N]             an optimised build without sanitizers, made here
#   run_bench.sh --cli PATH [--runs R] [N]  with a dbclimp-cli already built (the test run uses this)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
cli=
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
n=${1:-1000000}
out=build/bench/dbclimp
mkdir -p "$out"
if [ -z "$cli" ]; then
  cli=$out/dbclimp-cli
  g++ -std=c++17 -O2 -DNDEBUG -I. dbclimp/cli/dbclimp_cli.cc dbclimp/odbc/odbc_data_access.cc dbclimp/choices.cc \
    dbclimp/data_access.cc dbclimp/dialogs.cc dbclimp/export.cc dbclimp/library.cc dbclimp/messages.cc \
    dbclimp/work_folder.cc dbclimp/key_index.cc dbclimp/read_tables.cc dbclimp/text_store.cc common/text.cc common/format.cc common/messagebox.cc common/filesystem.cc \
    common/ini.cc common/clock.cc common/bytes.cc common/posix/system_posix.cc common/large_memory.cc -lodbc -lodbcinst -o "$cli"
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

# run COMMAND: runs it through bash and prints its wall time in seconds and the peak resident
# memory of its largest process in KB.
run() {
  /usr/bin/python3 -c '
import resource, subprocess, sys, time
t = time.monotonic()
rc = subprocess.call(["bash", "-c", sys.argv[1]])
wall = time.monotonic() - t
if rc != 0:
    sys.exit(rc)
print("%.4f %d" % (wall, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))' "$1"
}
ours="'$cli' --connect 'Driver=SQLite3;Database=$db;StepAPI=1' --class-table classes --attribute-table attributes \
  --role 'ClassNameE=Class Name' --role 'ClassSTE=Stereotype' --role 'ClassDescE=Description' \
  --role 'AttrIDE=Attr Key' --role 'AttrIDE2=Class Key' --role 'AttrNameE=Attribute Name' \
  --role 'AttrTypeE=Data Type' --role 'AttrValE=Initial Value' --out '$tmp/out' >'$tmp/cli.out' 2>'$tmp/cli.err'"
base="sqlite3 -csv '$db' 'SELECT * FROM \"classes\";' >'$tmp/classes.csv' && \
  sqlite3 -csv '$db' 'SELECT * FROM \"attributes\";' >'$tmp/attributes.csv'"
: >"$tmp/ours.t"
: >"$tmp/base.t"
for ((i = 0; i < runs; i++)); do
  run "$ours" >>"$tmp/ours.t" || { cat "$tmp/cli.out" "$tmp/cli.err"; exit 1; }
  run "$base" >>"$tmp/base.t"
done

[ "$(tr '\n' ' ' <"$tmp/cli.out")" = "result: 1 result: 0 " ] || { cat "$tmp/cli.out" "$tmp/cli.err"; exit 1; }
[ "$(wc -l <"$tmp/classes.csv")" = "$n" ] || { echo "the dump holds $(wc -l <"$tmp/classes.csv") rows"; exit 1; }
expected=$((n > 1400 ? 1400 : n))
[ "$(grep -ac '^TYPE=CLASS' "$tmp/out/bwrite-0.eif")" = "$expected" ] || { echo "wrong main diagram"; exit 1; }
median() { cut -d' ' -f1 "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
peak() { cut -d' ' -f2 "$1" | sort -n | tail -n 1; }
LOAD="$(cut -d' ' -f1-3 /proc/loadavg)" awk -v n="$n" -v runs="$runs" -v imp="$(median "$tmp/ours.t")" -v dump="$(median "$tmp/base.t")" \
  -v mem="$(peak "$tmp/ours.t")" -v basemem="$(peak "$tmp/base.t")" \
  -v times="$(cut -d' ' -f1 "$tmp/ours.t" | tr '\n' ' ')" -v basetimes="$(cut -d' ' -f1 "$tmp/base.t" | tr '\n' ' ')" 'BEGIN {
  printf "rows: %d classes + %d attributes, %d runs each, in turns (load %s)\n", n, n, runs, ENVIRON["LOAD"];
  printf "import through ODBC: %.2f s (median of %s)\nsqlite3 -csv dump:  %.2f s (median of %s)\n", imp, times, dump, basetimes;
  printf "time ratio: %.2f (goal: at most 1.2) %s\n", imp / dump, (imp / dump <= 1.2 ? "ok" : "over");
  printf "peak memory: %.1f MB (sqlite3 -csv: %.1f MB); ratio to the goal of 64 MB: %.2f %s\n", mem / 1024, basemem / 1024,
    mem / 65536, (mem <= 65536 ? "ok" : "over")
}'
