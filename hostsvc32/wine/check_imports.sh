#!/usr/bin/env bash
# hostsvc32.dll exports Function32 under its plain name only and takes the five dialogs of
# utilx32.dll by ordinal (2, 3, 11, 16, 17), by no name.
# Usage: check_imports.sh OBJDUMP hostsvc32.dll
set -euo pipefail
objdump=$1
dll=$2
dump=$("$objdump" -p "$dll")
fail=0

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^[ \t]*\[/{print $3; next} on{exit}' <<<"$dump")
if [ "$exports" != "Function32" ]; then
  echo "FAIL: exports are '$exports', expected only Function32"
  fail=1
fi

# The import block of utilx32.dll: one line per entry, "<hint/ordinal flag> <ordinal> <name>".
block=$(awk '/DLL Name: /{on = ($3 == "utilx32.dll"); next} on && NF == 0 {on = 0} on && /^[ \t]*[0-9a-f]+[ \t]+[0-9]+/{print}' <<<"$dump")
if [ -z "$block" ]; then
  echo "FAIL: no imports from utilx32.dll"
  fail=1
fi
ordinals=$(awk '{print $2}' <<<"$block" | sort -n | tr '\n' ' ')
if [ "$ordinals" != "2 3 11 16 17 " ]; then
  echo "FAIL: utilx32.dll ordinals are '$ordinals', expected '2 3 11 16 17 '"
  fail=1
fi
if awk '$3 != "<none>" || $1 !~ /^8/ {bad=1} END {exit !bad}' <<<"$block"; then
  echo "FAIL: a utilx32.dll import is taken by name:"
  echo "$block"
  fail=1
fi
if grep -q "Function32@" <<<"$dump"; then
  echo "FAIL: a decorated Function32 name is exported"
  fail=1
fi
[ $fail = 0 ] && echo "hostsvc32.dll: exports Function32; imports utilx32.dll ordinals $ordinals"
exit $fail
