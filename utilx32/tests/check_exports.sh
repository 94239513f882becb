#!/usr/bin/env bash
# Reads the export table of utilx32.dll with objdump: every export by its plain name (no
# stdcall decoration) and the ordinals other modules bind to.
set -euo pipefail
dll=$1
objdump=${TALVO_OBJDUMP:-i686-w64-mingw32-objdump}
table=$("$objdump" -p "$dll")
# Lines "[   N] Name" of the name table; N is the ordinal minus the base (1).
names=$(printf '%s\n' "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[\s*[0-9]+\]' || true)
fail=0
expect() {
  local name=$1 ordinal=${2:-}
  local line
  line=$(printf '%s\n' "$names" | grep -E "\] ${name}\$" || true)
  if [ -z "$line" ]; then
    echo "FAILED: no export named $name"
    fail=1
    return
  fi
  if [ -n "$ordinal" ]; then
    local index
    index=$(printf '%s\n' "$line" | sed -E 's/^\s*\[\s*([0-9]+)\].*/\1/')
    if [ $((index + 1)) -ne "$ordinal" ]; then
      echo "FAILED: $name has ordinal $((index + 1)), expected $ordinal"
      fail=1
    fi
  fi
}
if ! grep -q "Ordinal Base 1" <<<"$table"; then
  echo "FAILED: ordinal base is not 1"
  fail=1
fi
expect GetTalvoParameterWord
expect GetTalvoParameterPChar
expect SetTalvoParameterWord
expect SetTalvoParameterPChar
expect SelectFolderEx
expect SelectOrCreateFolderEx 2
expect SelectValidatedFolderEx 3
expect SelectPictureDialogEx 11
expect SelectFileDialogEx 16
expect SaveFileDialogEx 17
expect CreateEmptyFolderEx
expect ShowHtmlDialogEx
count=$(printf '%s\n' "$names" | grep -c . || true)
if [ "$count" -ne 12 ]; then
  echo "FAILED: $count exported names, expected the twelve"
  printf '%s\n' "$names"
  fail=1
fi
if grep -q "@" <<<"$names"; then
  echo "FAILED: decorated export names"
  fail=1
fi
[ $fail -eq 0 ] && echo "exports: twelve plain names, ordinals 2 3 11 16 17 in place"
exit $fail
