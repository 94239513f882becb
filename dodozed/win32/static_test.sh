#!/usr/bin/env bash
# Checks of the built dodozed.exe without running it: a GUI program that needs no DLL beyond
# the system's, with every type text in its string table.
set -euo pipefail
exe=${TALVO_WIN_DIR:?}/dist/dodozed.exe
objdump=${TALVO_OBJDUMP:?}
src=${TALVO_SOURCE_DIR:?}
fail() { echo "FAIL: $*"; exit 1; }

headers=$("$objdump" -p "$exe")
grep -q "Subsystem.*(Windows GUI)" <<<"$headers" || fail "not a GUI program"
dlls=$(sed -n 's/.*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
for dll in $dlls; do
  case $dll in
    comctl32.dll|gdi32.dll|kernel32.dll|msvcrt.dll|shell32.dll|user32.dll|advapi32.dll) ;;
    comdlg32.dll|ole32.dll|oleaut32.dll) ;;  # the Word export: file dialogs, automation
    *) fail "needs $dll" ;;
  esac
done

# String resources are stored as UTF-16 with a length before each text (which "strings" may
# read as part of the text): look for each text inside what it finds.
texts=$(strings -e l "$exe")
missing=0
while IFS= read -r text; do
  grep -qF "$text" <<<"$texts" || { echo "missing string resource: $text"; missing=1; }
done < <(sed -n 's/^ *X([0-9, ]*"\(.*\)").*/\1/p' "$src/dodozed/core/type_text_table.h" | sort -u)
[ "$missing" = 0 ] || fail "type texts missing from the string table"
for text in "TALVO Model Exporter" "Export" "Debug" "Initial"; do
  grep -qF "$text" <<<"$texts" || fail "missing string resource: $text"
done
echo "dodozed.exe: ok ($dlls)"
