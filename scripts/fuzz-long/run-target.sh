#!/usr/bin/env bash
# One libFuzzer program during `scripts/fuzz.sh --long`, started by a fuzz.d script with its own
# options, corpus and seeds: runs it for TALVO_FUZZ_SECONDS without a count limit (the options
# given here come last and win), keeps its output in TALVO_FUZZ_REPORT/<folder>.<program>.log,
# its exit code in .result and any crashing input beside them, then exits 0 so that the
# script goes on with its next target. fuzz.sh reports.
set -uo pipefail
prog=$1
shift
dir=${TALVO_FUZZ_REPORT:?}
name=$(basename "$(dirname "$prog")").$(basename "$prog" .fuzzer)
echo "fuzz.sh: $name for ${TALVO_FUZZ_SECONDS:?} s"
"$prog" "$@" -max_total_time="$TALVO_FUZZ_SECONDS" -runs=-1 -print_final_stats=1 \
  -artifact_prefix="$dir/$name-" >"$dir/$name.log" 2>&1
rc=$?
echo "$rc" >"$dir/$name.result"
grep -E '^#[0-9]+' "$dir/$name.log" | tail -n 1
exit 0
