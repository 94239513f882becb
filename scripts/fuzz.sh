#!/usr/bin/env bash
# Fuzz runs of every libFuzzer target. Each script in scripts/fuzz.d builds its targets with
# clang++ and runs each one on its seeds, bounded in time and count: the short run that
# scripts/test.sh makes.
#
#   bash scripts/fuzz.sh                 the short bounded runs, two scripts at a time
#                                        (TALVO_FUZZ_JOBS), each one's output shown when all
#                                        have ended; exit code 1 when a script failed
#   bash scripts/fuzz.sh --long SECONDS  every target of every script in fuzz.d for SECONDS
#                                        each, one after another, then per target: executions,
#                                        coverage, corpus and crashes; exit code 1 when a target
#                                        crashed or a script failed
#
# The long run needs nothing from the scripts: it puts scripts/fuzz-long first in PATH, whose
# clang++ builds as the real one does and then puts each libFuzzer program behind a launcher
# (scripts/fuzz-long/run-target.sh) that runs it for SECONDS with the script's own options,
# corpus and seeds, keeps its output, and lets the script go on to its next target.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob

if [ $# -eq 0 ]; then
  # The short runs are bounded in time, not in work: TALVO_FUZZ_JOBS scripts (2 by default, one
  # per core of the machines CI runs on) run side by side, each into its own log, shown in turn.
  jobs_max=${TALVO_FUZZ_JOBS:-2}
  [[ $jobs_max =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: TALVO_FUZZ_JOBS must be a number" >&2; exit 2; }
  logs=$PWD/build/fuzz/short
  rm -rf "$logs"
  mkdir -p "$logs"
  for f in scripts/fuzz.d/*.sh; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
    name=$(basename "$f" .sh)
    (
      start=$SECONDS
      rc=0
      bash "$f" >"$logs/$name.log" 2>&1 || rc=$?
      echo "$rc $((SECONDS - start))" >"$logs/$name.result"
    ) &
  done
  wait
  failed=0
  for f in scripts/fuzz.d/*.sh; do
    name=$(basename "$f" .sh)
    read -r rc took <"$logs/$name.result" || { rc=1 took=?; }
    echo "--- $f ($took s)"
    cat "$logs/$name.log"
    if [ "$rc" != 0 ]; then
      echo "FAILED: $f (exit $rc)"
      failed=1
    fi
  done
  exit $failed
fi
if [ $# -ne 2 ] || [ "$1" != --long ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/fuzz.sh [--long SECONDS]" >&2
  exit 2
fi

real_cxx=$(command -v clang++) || { echo "fuzz.sh: clang++ not found" >&2; exit 1; }
[ "$real_cxx" != "$PWD/scripts/fuzz-long/clang++" ] || { echo "fuzz.sh: already inside a long run" >&2; exit 1; }
report=$PWD/build/fuzz/long
rm -rf "$report"
mkdir -p "$report"
export TALVO_FUZZ_CXX=$real_cxx TALVO_FUZZ_SECONDS=$2 TALVO_FUZZ_REPORT=$report
export PATH=$PWD/scripts/fuzz-long:$PATH

failed_scripts=()
for f in scripts/fuzz.d/*.sh; do
  echo "--- $f (long run, $2 s per target)"
  if ! bash "$f"; then
    failed_scripts+=("$f")
  fi
done

echo
echo "=== long fuzz run: $2 s per target"
printf '%-34s %12s %8s %8s %8s %8s  %s\n' target executions exec/s cov ft corpus crashes
crashed=0
for result in "$report"/*.result; do
  name=$(basename "$result" .result)
  log=$report/$name.log
  # The last status line of libFuzzer: "#N <event> cov: C ft: F corp: K/S ..."
  status=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$execs" ] || execs=$(sed -E -n 's/^#([0-9]+).*/\1/p' <<<"$status")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(sed -E -n 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")
  ft=$(sed -E -n 's/.* ft: ([0-9]+).*/\1/p' <<<"$status")
  corp=$(sed -E -n 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$status")
  artifacts=("$report/$name"-crash-* "$report/$name"-leak-* "$report/$name"-timeout-* "$report/$name"-oom-*)
  crashes=${#artifacts[@]}
  rc=$(cat "$result")
  note=$crashes
  if [ "$rc" != 0 ] || [ "$crashes" != 0 ]; then
    crashed=1
    [ "$crashes" != 0 ] || crashes=1
    note="$crashes (exit $rc; ${artifacts[*]:-no input kept}; see $log)"
  fi
  printf '%-34s %12s %8s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$note"
done
for f in "${failed_scripts[@]}"; do echo "FAILED: $f (see its output above)"; done
[ ${#failed_scripts[@]} -eq 0 ] && [ $crashed = 0 ]
