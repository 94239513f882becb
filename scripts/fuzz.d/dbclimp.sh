#!/usr/bin/env bash
# A short bounded libFuzzer run of the database import's reading and writing: field texts,
# tables and roles from the fuzzer, every diagram checked with the EIF reader, seeded with the
# sample database. Built with clang into build/fuzz/dbclimp/; any crash or sanitizer report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/dbclimp
mkdir -p "$out/corpus"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  dbclimp/fuzz/import_fuzz.cc dbclimp/export.cc dbclimp/fake_data_access.cc dbclimp/data_access.cc \
  dbclimp/messages.cc dbclimp/work_folder.cc dbclimp/choices.cc dbclimp/key_index.cc dbclimp/read_tables.cc dbclimp/text_store.cc common/eif/eif.cc common/filesystem.cc common/large_memory.cc \
  common/messagebox.cc common/text.cc -o "$out/import_fuzz"
# Seeds: every table and role, one class with an attribute, an operation and a self relation;
# and, when the native tree is built, the sample database's four tables with every role mapped
# (the choices of dbclimp/tests/sample_args.sh), whole and each table alone with its classes.
rm -rf "$out/seeds"
mkdir -p "$out/seeds"
if [ -f build/native/bin/dbclimp-sample.db ]; then
  source dbclimp/tests/sample_args.sh
  /usr/bin/python3 - build/native/bin/dbclimp-sample.db "$out/seeds" "$SAMPLE_ROLES" <<'PY'
import os, sqlite3, sys
db, seeds, roles = sys.argv[1], sys.argv[2], sys.argv[3]
tabs = {"Classes": "classes", "Attributes": "attributes", "Operations": "operations", "Relations": "relations"}
columns = {t: [] for t in tabs.values()}
for line in roles.splitlines():
    tab, _role, field = line.split(" ", 2)
    columns[tabs[tab]].append(field)
con = sqlite3.connect(db)
def table(name):
    cells = []
    for row in con.execute("SELECT " + ",".join('"%s"' % c for c in columns[name]) + " FROM " + name):
        cells += [b"NULL" if v is None else str(v).encode("utf-8") for v in row]
    return b"\xff".join(cells) + b"\xfe"
order = ["classes", "attributes", "operations", "relations"]
# Options: separate diagrams and the three other tables; all 26 roles mapped.
with open(os.path.join(seeds, "sample"), "wb") as f:
    f.write(b"\x0f\xff\xff\xff\x03" + b"".join(table(t) for t in order))
for bit, name in ((2, "attributes"), (4, "operations"), (8, "relations")):
    rest = b"".join(table(t) if t == name else b"\xfe" for t in order[1:])
    with open(os.path.join(seeds, "sample-" + name), "wb") as f:
        f.write(bytes([bit | 1]) + b"\xff\xff\xff\x03" + table("classes") + rest)
PY
fi
printf '\x0f\xff\xff\xff\x03Order\xffentity\xffp\xffd\xffK\xffK\xffR\xfe''K\xffid\xffkey\xffint\xff0\xffpk\xfe''K\xffrun\xffq\xffbool\xffa : int\xffx\xfe''R\xffR\xffr1\xffr2\xffself\xffs\xffp\xfe' \
  >"$out/corpus/seed-all"
printf '\x01\x01\x00\x00\x00A\xffB\xffC\xfe' >"$out/corpus/seed-classes"
"$out/import_fuzz" "$out/corpus" "$out/seeds" -max_total_time=20 -runs=2000000 -max_len=4096 -timeout=10 \
  -artifact_prefix="$out/" -print_final_stats=0 2>&1 | tail -n 3
echo "dbclimp fuzz run finished without a crash"
