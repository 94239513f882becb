#!/usr/bin/env bash
# Short, bounded fuzz runs of every libFuzzer target (each script in fuzz.d builds and runs its
# own targets with clang; each run is limited in time and count).
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
for f in scripts/fuzz.d/*.sh; do
  echo "--- $f"
  bash "$f"
done
