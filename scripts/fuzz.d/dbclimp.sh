#!/usr/bin/env bash
# A short bounded libFuzzer run of the database import's reading and writing: field texts,
# tables and roles from the fuzzer, every diagram checked with the EIF reader. Built with
# clang into build/fuzz/dbclimp/; any crash or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/dbclimp
mkdir -p "$out/corpus"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  dbclimp/fuzz/import_fuzz.cc dbclimp/export.cc dbclimp/fake_data_access.cc dbclimp/data_access.cc \
  dbclimp/messages.cc dbclimp/work_folder.cc dbclimp/choices.cc common/eif/eif.cc common/filesystem.cc \
  common/messagebox.cc common/text.cc -o "$out/import_fuzz"
# Seeds: every table and role, one class with an attribute, an operation and a self relation.
printf '\x0f\xff\xff\xff\x03Order\xffentity\xffp\xffd\xffK\xffK\xffR\xfe''K\xffid\xffkey\xffint\xff0\xffpk\xfe''K\xffrun\xffq\xffbool\xffa : int\xffx\xfe''R\xffR\xffr1\xffr2\xffself\xffs\xffp\xfe' \
  >"$out/corpus/seed-all"
printf '\x01\x01\x00\x00\x00A\xffB\xffC\xfe' >"$out/corpus/seed-classes"
"$out/import_fuzz" "$out/corpus" -max_total_time=20 -runs=2000000 -max_len=4096 -timeout=10 \
  -artifact_prefix="$out/" -print_final_stats=0 2>&1 | tail -n 3
echo "dbclimp fuzz run finished without a crash"
