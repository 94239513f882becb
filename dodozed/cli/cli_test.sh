#!/usr/bin/env bash
# dodozed-cli as a user runs it: its output on the sample, the dump folder, an unknown diagram
# type's message box on standard error, and a damaged capture.
set -euo pipefail
cli=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cli" replay "$sample" >"$work/out.txt"
[ "$(tail -n 2 "$work/out.txt")" = $'status: Model received. Ready for export ...\nbuttons: html=1 word=1 ppt=0' ] ||
  fail "last lines: $(tail -n 2 "$work/out.txt")"
[ "$(head -n 1 "$work/out.txt")" = "Message received: 1 0 1" ] || fail "the reset should have emptied the log"

"$cli" replay "$sample" --dump "$work/dump/sub" >/dev/null
for f in dedar_dd.txt dedar_md.txt nm.csv dd.csv md.csv ddnames.txt showdata.txt; do
  [ -s "$work/dump/sub/$f" ] || fail "$f not written"
done

# One graphical diagram row with an unknown subtype (14-0), then ShowData through --dump.
{
  printf '\x02\x00\x00\x00\x98\x00\x00\x00'
  head -c 20 /dev/zero
  printf '\x0e\x00'
  head -c 130 /dev/zero
} >"$work/unknown.capture"
"$cli" replay "$work/unknown.capture" --dump "$work/u" >/dev/null 2>"$work/err.txt"
grep -qx "MessageBox: TALVO Model Exporter: error: unknown diagram type: 14-0" "$work/err.txt" ||
  fail "no message box line for the unknown type: $(cat "$work/err.txt")"
[ "$(tail -n 1 "$work/u/showdata.txt" | tr -d '\r')" = "unknown " ] || fail "ShowData goes on with \"unknown\""

# A capture cut short in a payload: an error, nothing replayed.
head -c 100 "$work/unknown.capture" >"$work/cut.capture"
if "$cli" replay "$work/cut.capture" >"$work/cut.txt" 2>"$work/cut.err"; then fail "cut capture accepted"; fi
[ ! -s "$work/cut.txt" ] || fail "output for a cut capture"
grep -q "cut short" "$work/cut.err" || fail "no reason given: $(cat "$work/cut.err")"

if "$cli" replay "$work/missing.capture" 2>/dev/null; then fail "missing capture accepted"; fi
if "$cli" 2>/dev/null; then fail "no arguments accepted"; fi
echo "dodozed-cli: ok"
