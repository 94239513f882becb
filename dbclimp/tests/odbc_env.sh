# Sourced by the tests and the sample: ODBC settings of their own in folder $1, so that no
# data source of the machine (/etc/odbc.ini, ~/.odbc.ini) is ever read. The drivers are named
# by file only: each architecture's unixODBC finds its own (amd64 natively and under 64-bit
# Wine, i386 under 32-bit Wine).
#   dbclimp_odbc_env DIR                      writes DIR/odbcinst.ini, an empty DIR/odbc.ini
#   dbclimp_sqlite_dsn DIR NAME DATABASE      adds a SQLite data source
#   dbclimp_postgres_dsn DIR NAME SOCKETDIR PORT DATABASE USER
dbclimp_odbc_env() {
  local dir=$1
  mkdir -p "$dir"
  cat >"$dir/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=libsqlite3odbc.so

[PostgreSQL ANSI]
Description=PostgreSQL ODBC driver (ANSI version)
Driver=psqlodbca.so
INI
  : >"$dir/odbc.ini"
  : >"$dir/user-odbc.ini"
  export ODBCSYSINI=$dir ODBCINI=$dir/user-odbc.ini
}

# StepAPI=1: the driver hands the rows over one by one instead of loading a whole table.
dbclimp_sqlite_dsn() {
  cat >>"$1/odbc.ini" <<INI
[$2]
Driver=SQLite3
Database=$3
StepAPI=1

INI
}

dbclimp_postgres_dsn() {
  cat >>"$1/odbc.ini" <<INI
[$2]
Driver=PostgreSQL ANSI
Servername=$3
Port=$4
Database=$5
Username=$6

INI
}
