#!/usr/bin/env bash
# The full-size measurement (15,000 records, about 200,000 objects) with an optimised build
# without sanitizers, so the ratio shows the export itself. Usage: run_bench.sh [bench args]
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f build/native/bin/pwrite.dat ] || cmake --build --preset native --target clpetal_template
out=build/bench
mkdir -p "$out"
version=$(sed -n 's/^project(talvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
g++ -std=c++17 -O2 -DNDEBUG -DTALVO_VERSION="\"$version\"" -I. clpetal/bench/clpetal_bench.cc common/cli.cc \
  clpetal/generator.cc clpetal/capture.cc \
  clpetal/exporter.cc clpetal/model.cc clpetal/writer.cc clpetal/output.cc clpetal/template.cc common/eif/eif.cc \
  common/text.cc common/format.cc common/messagebox.cc common/filesystem.cc common/ini.cc \
  common/clock.cc common/bytes.cc common/posix/system_posix.cc common/large_memory.cc common/path.cc \
  common/posix/path_posix.cc -o "$out/clpetal-bench"
"$out/clpetal-bench" "$@" build/native/bin/pwrite.dat
