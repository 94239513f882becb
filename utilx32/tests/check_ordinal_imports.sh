#!/usr/bin/env bash
# Reads the import table of a program linked with the ordinal import library of utilx32.dll:
# the five dialog exports are bound by ordinal (2, 3, 11, 16, 17), not by name.
set -euo pipefail
exe=$1
objdump=${TALVO_OBJDUMP:-i686-w64-mingw32-objdump}
imports=$("$objdump" -p "$exe" | awk '/DLL Name: utilx32.dll/{on=1; next} /DLL Name:/{on=0} on')
fail=0
for ordinal in 2 3 11 16 17; do
  if ! grep -qE "^\s*[0-9a-f]+\s+${ordinal}\s*$|^\s*[0-9a-f]+\s+${ordinal}\s+<none>" <<<"$imports"; then
    echo "FAILED: ordinal $ordinal not imported from utilx32.dll"
    fail=1
  fi
done
if grep -q 'Select\|SaveFile' <<<"$imports"; then
  echo "FAILED: dialog exports imported by name"
  fail=1
fi
[ $fail -eq 0 ] && echo "imports: utilx32.dll ordinals 2 3 11 16 17"
[ $fail -eq 0 ] || printf '%s\n' "$imports"
exit $fail
