#!/usr/bin/env bash
# The main job on the bundled sample data: builds the native tools when needed and runs each
# deliverable's pipeline headless on the sample model. Output goes to out/sample/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ ! -f build/native/build.ninja ]; then cmake --preset native; fi
cmake --build --preset native -j "$(nproc)"
mkdir -p out/sample
shopt -s nullglob
for f in scripts/sample.d/*.sh; do
  bash "$f"
done
