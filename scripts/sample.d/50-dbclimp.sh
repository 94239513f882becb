#!/usr/bin/env bash
# dbclimp on the sample database (the order-management tables generated at build time): the
# data source "TalvoOrders" is registered in an odbc.ini of the sample's own, and the headless
# command imports all four tables with separate class diagrams into out/sample/dbclimp/eif/.
set -euo pipefail
cd "$(dirname "$0")/../.."
source dbclimp/tests/odbc_env.sh
source dbclimp/tests/sample_args.sh
out=out/sample/dbclimp
rm -rf "$out"
mkdir -p "$out"
dbclimp_odbc_env "$PWD/$out/odbc"
dbclimp_sqlite_dsn "$PWD/$out/odbc" TalvoOrders "$PWD/build/native/bin/dbclimp-sample.db"
build/native/bin/dbclimp-cli --dsn TalvoOrders "${SAMPLE_ARGS[@]}" --out "$out/eif" >"$out/calls.txt"
echo "dbclimp: $(grep -c '^result: 1' "$out/calls.txt") EIF class diagrams of the sample database are in $out/eif/ (bwrite-0.eif is the main diagram)"
