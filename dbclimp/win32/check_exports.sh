#!/usr/bin/env bash
# Reads the export table of the 32-bit dbclimp.dll with objdump: exactly _DBGetNext, the
# decorated ShowProgr and the four window variables _Form1 to _Form4; and its import table: no
# run-time DLL of the compiler, ODBC through the system's odbc32.dll.
set -euo pipefail
dll=$1
objdump=${TALVO_OBJDUMP:-i686-w64-mingw32-objdump}
table=$("$objdump" -p "$dll")
names=$(printf '%s\n' "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[\s*[0-9]+\]' |
  sed -E 's/^\s*\[\s*[0-9]+\] //' | sort)
expected=$(printf '%s\n' '@ShowProgr$qii' _DBGetNext _Form1 _Form2 _Form3 _Form4 | sort)
fail=0
if [ "$names" != "$expected" ]; then
  echo "FAILED: exports are"
  printf '%s\n' "$names"
  fail=1
fi
if grep -iE 'DLL Name: *(libgcc|libstdc|libwinpthread)' <<<"$table"; then
  echo "FAILED: needs a run-time DLL of the compiler"
  fail=1
fi
grep -qi 'DLL Name: *odbc32.dll' <<<"$table" || { echo "FAILED: odbc32.dll not imported"; fail=1; }
[ $fail -eq 0 ] && echo "exports: _DBGetNext, @ShowProgr\$qii, _Form1 to _Form4"
exit $fail
