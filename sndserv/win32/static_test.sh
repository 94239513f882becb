#!/usr/bin/env bash
# Checks of the built sndserv.exe without running it: a GUI program that needs only system
# DLLs (the multimedia and ACM libraries among them) and carries the DDE names it serves.
set -euo pipefail
exe=${TALVO_WIN_DIR:?}/dist/sndserv.exe
objdump=${TALVO_OBJDUMP:?}
fail() { echo "FAIL: $*"; exit 1; }

headers=$("$objdump" -p "$exe")
grep -q "Subsystem.*(Windows GUI)" <<<"$headers" || fail "not a GUI program"
dlls=$(sed -n 's/.*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
for dll in $dlls; do
  case $dll in
    kernel32.dll|user32.dll|msvcrt.dll|winmm.dll|msacm32.dll) ;;
    *) fail "needs $dll" ;;
  esac
done
for fn in DdeInitializeA DdeNameService DdePostAdvise waveInOpen waveOutOpen acmStreamOpen acmFormatChooseA; do
  grep -q "\b$fn\b" <<<"$headers" || fail "does not import $fn"
done
texts=$(strings -a "$exe")
for text in DdeTalvoSound DdeInit DdeRecord DdePlayback DdeStop DdePosition DdeFormat DdeClose \
            sunduks.wav "Select audio format" TSndservForm; do
  grep -qxF "$text" <<<"$texts" || fail "missing text: $text"
done
echo "sndserv.exe: ok ($dlls)"
