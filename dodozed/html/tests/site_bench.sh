#!/usr/bin/env bash
# The site of large models in headless Chromium (browser/site_bench.js): the dictionary pages
# of a model of 20,000 names and 4,000 diagrams, and the search on the benchmark's model of
# 100,000 names and 20,000 diagrams. The models and their sites are made once, in DATA_DIR
# (default build/bench-data/site-browser, about 600 MB).
# Usage: site_bench.sh [BIN_DIR [DATA_DIR [RUNS]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
bin=${1:-$root/build/native/bin}
data=${2:-$root/build/bench-data/site-browser}
runs=${3:-3}
mkdir -p "$data"

site() {  # name names defrefs diagrams
  local name=$1
  if [ ! -f "$data/$name/index.html" ]; then
    rm -rf "$data/$name" "$data/$name-host"
    "$bin/capgen" synthetic --names "$2" --defrefs "$3" --diagrams "$4" --seed 5 "$data/$name.capture" >/dev/null
    "$bin/dodozed-hostpages" "$data/$name.capture" "$data/$name-host"
    "$bin/dodozed-cli" export "$data/$name.capture" --target "$data/$name" --html-folder "$data/$name-host" \
      --docrefs "$data/$name.docreferences" >/dev/null
    rm -rf "$data/$name-host"
  fi
}
site large 20000 100000 4000
site search 100000 500000 20000
echo "site-bench: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
node "$root/dodozed/html/tests/browser/site_bench.js" "$data/large" "$data/search" "$runs"
