#!/usr/bin/env bash
# The benchmarks of the headless pipelines against what the machine itself does with the same
# bytes, at half and at full size:
#   replay      dodozed-cli replay of a generated capture       against  cat of the capture
#   export      dodozed-cli export of that model as HTML site    against  cp -aT of the site
#   clpetal     clpetal-cli of a generated package tree          against  reading its inputs and dd of its output
#   copyfolder  function32 CopyFolder of a model folder          against  cp -aT of the folder
#   wincopy     the 64-bit Windows build's CopyFolder under Wine  against  xcopy of the folder in the same Wine
#   word        dodozed-cli word --out of the model (every diagram  against  zip -r of the same document's parts
#               taken, with its picture), a .docx written without Word
#   wordsame    the same with one name for every diagram             against  zip -r of that document's parts
#   dbclimp     dbclimp-cli of 1,000,000 class and attribute rows against  sqlite3 -csv of the same tables
#               (and the import's peak memory against its goal of 64 MB)
# Each row prints the median wall time of ours and of the baseline over the runs (taken in
# turns), and their ratio. Builds the preset "bench" (optimised, no sanitizers) and makes the
# large inputs once, in build/bench-data/ (about 3 GB with the full-size sites and copies).
#
#   scripts/bench.sh [--runs N] [--rows ROW,...] [--sizes half,full]
#   scripts/bench.sh --bin DIR --data DIR --scale S --runs 1   (a small run with any build's tools)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=7
rows=replay,export,clpetal,copyfolder,wincopy,word,wordsame,dbclimp
sizes=half,full
scale=1
bin=
data=$root/build/bench-data
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "usage: scripts/bench.sh [--runs N] [--rows ROW,...] [--sizes half,full] [--scale S] [--bin DIR] [--data DIR]" >&2
       exit 2 ;;
  esac
done

wine64=/usr/lib/wine/wine64
win_tree=$root/build/win64
case ",$rows," in
  *,wincopy,*)
    if [ -x "$wine64" ]; then
      cmake --preset win64 >/dev/null
      cmake --build --preset win64 -j "$(nproc)" --target hostsvc32 utilx32 function32 >/dev/null
    fi
    ;;
esac
if [ -z "$bin" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)" --target dodozed_cli dodozed_hostpages capgen clpetal-cli \
    clpetal-gen clpetal_template function32 dodozed_html_data wmfgen dbclimp-cli dbclimp-gen >/dev/null
  bin=$root/build/bench/bin
fi
bin=$(cd "$bin" && pwd)
mkdir -p "$data"
data=$(cd "$data" && pwd)
work=$(mktemp -d "$data/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# n scaled by the size factor, at least 1.
count() { awk -v n="$1" -v f="$2" 'BEGIN { v = int(n * f); print (v < 1 ? 1 : v) }'; }
now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# measure PREPARE OURS BASELINE: runs each command `runs` times in turns; PREPARE (not timed) runs
# before every one of them. Sets `times` to the two medians in nanoseconds. A command that fails
# ends the benchmark.
measure() {
  local prepare=$1 ours=$2 base=$3 i t0
  : > "$work/ours.t"
  : > "$work/base.t"
  # Every run starts once what was written before it is on the disk (not timed), so that the
  # writing back of one run, or of the rows before, does not fall into the next one's time.
  for ((i = 0; i < runs; i++)); do
    eval "$prepare"; sync
    t0=$(now); eval "$ours" || { echo "bench: failed: $ours" >&2; exit 1; }
    echo $(( $(now) - t0 )) >> "$work/ours.t"
    eval "$prepare"; sync
    t0=$(now); eval "$base" || { echo "bench: failed: $base" >&2; exit 1; }
    echo $(( $(now) - t0 )) >> "$work/base.t"
  done
  times="$(median < "$work/ours.t") $(median < "$work/base.t")"
}

report() {  # row size goal "ours base"; every run's times go to $data/times.log
  {
    printf '%s %s ours:' "$1" "$2"; awk '{ printf " %.3f", $1 / 1e9 }' "$work/ours.t"
    printf ' base:'; awk '{ printf " %.3f", $1 / 1e9 }' "$work/base.t"; echo
  } >> "$data/times.log"
  set -- "$1" "$2" "$3" $4
  awk -v row="$1" -v size="$2" -v goal="$3" -v o="$4" -v b="$5" 'BEGIN {
    r = b > 0 ? o / b : 0
    printf "%-11s %-5s %10.3f %10.3f %8.2f %6s  %s\n", row, size, o / 1e9, b / 1e9, r, "<= " goal, (r <= goal ? "ok" : "over")
  }'
}

# --- inputs, made once per size and kept ---

capture() {  # size factor -> build the capture and the host's HTML folder beside it
  local f=$2 c="$data/$1.capture"
  if [ ! -f "$c" ]; then
    "$bin/capgen" synthetic --names "$(count 100000 "$f")" --defrefs "$(count 500000 "$f")" \
      --diagrams "$(count 20000 "$f")" "$c.part" >/dev/null
    mv "$c.part" "$c"
  fi
  if [ ! -d "$data/$1-html" ]; then
    rm -rf "$data/$1-html.part"
    "$bin/dodozed-hostpages" "$c" "$data/$1-html.part"
    mv "$data/$1-html.part" "$data/$1-html"
  fi
}

package_tree() {  # size factor -> the call capture of a generated package tree
  local f=$2 c="$data/$1.clpetal"
  if [ ! -f "$c" ]; then
    "$bin/clpetal-gen" tree "$c.part" --packages "$(count 3000 "$f")" --children 3 --diagrams 3 --classes 5 \
      --output "$data/$1.ptl" >/dev/null
    mv "$c.part" "$c"
  fi
}

model_folder() {  # size factor -> a model folder: database files, then sub-folders of many files
  local f=$2 dir="$data/$1-model" i k files btrs mb
  [ -d "$dir" ] && return
  rm -rf "$dir.part"
  mkdir -p "$dir.part"
  head -c 1048576 /dev/urandom > "$data/block"
  btrs=$(count 20 "$f")
  mb=$(awk -v f="$f" 'BEGIN { print (f >= 0.5 ? 20 : (f * 40 < 1 ? 1 : int(f * 40))) }')
  files=$(count 500 "$f")
  for ((i = 0; i < btrs; i++)); do
    for ((k = 0; k < mb; k++)); do cat "$data/block"; done > "$dir.part/model$i.btr"
  done
  for d in EIF HTML LOG A B C D E F G; do
    mkdir -p "$dir.part/$d/sub"
    for ((i = 0; i < files; i++)); do
      head -c $(( 1024 + (i * 7919 % 256) * 1024 )) "$data/block" > "$dir.part/$d/$( ((i % 5)) && echo sub/ )f$i.dat"
    done
  done
  rm -f "$data/block"
  mv "$dir.part" "$dir"
}

# The Word export of the model's capture with every diagram taken (scale_capture.py), optionally
# with one name for all, and the pictures the host would have written, once per size.
word_inputs() {  # size capture-kind (word or wordsame)
  local c="$data/$1-$2.capture"
  capture "$1" "$f"
  if [ ! -f "$c" ]; then
    /usr/bin/python3 "$root/dodozed/word/tests/scale_capture.py" "$data/$1.capture" "$c.part" \
      $([ "$2" = wordsame ] && echo --same-name) >/dev/null
    mv "$c.part" "$c"
  fi
  if [ ! -d "$data/$1-wmf" ]; then
    rm -rf "$data/$1-wmf.part"
    "$bin/wmfgen" "$c" "$data/$1-wmf.part" >/dev/null
    mv "$data/$1-wmf.part" "$data/$1-wmf"
  fi
}

# The row of a Word export: ours against zip -r of the parts of the document ours wrote, and the
# peak memory of ours (the 32-bit product must fit).
word_row() {  # size row
  local c="$data/$1-$2.capture"
  word_inputs "$1" "$2"
  rm -rf "$work/parts" "$work/doc.docx"
  "$bin/dodozed-cli" word "$c" --out "$work/doc.docx" --pictures "$data/$1-wmf" > /dev/null 2> "$work/word.err" ||
    { cat "$work/word.err" >&2; exit 1; }
  mkdir -p "$work/parts"
  /usr/bin/python3 -m zipfile -e "$work/doc.docx" "$work/parts"
  measure "rm -f '$work/out.docx' '$work/base.docx'" \
    "/usr/bin/time -f %M -a -o '$work/word.rss' '$bin/dodozed-cli' word '$c' --out '$work/out.docx' --pictures '$data/$1-wmf' > /dev/null 2> '$work/word.err'" \
    "(cd '$work/parts' && zip -r -q '$work/base.docx' .)"
  report "$2" "$1" 1.5 "$times"
  awk -v row="$2" -v size="$1" '{ if ($1 > m) m = $1 } END {
    printf "%-11s %-5s peak memory of ours %.0f MB (goal <= 256 MB)\n", row, size, m / 1024 }' "$work/word.rss"
  rm -rf "$work/parts" "$work/doc.docx" "$work/out.docx" "$work/base.docx" "$work/word.rss"
}

# The 64-bit Windows build's CopyFolder (hostsvc32.dll through function32.exe) against xcopy of
# the same folder, both in one throwaway Wine prefix whose server runs across all the runs. The
# copies go to drive C of the prefix; the model folder is read through Z:.
wincopy() {  # size folder
  local m=$2
  if [ ! -x "$wine64" ] || [ ! -f "$win_tree/bin/function32.exe" ]; then
    printf "%-11s %-5s no 64-bit Wine or no win64 tree here\n" wincopy "$1"
    return
  fi
  (
    export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export WINELOADER=$wine64 WINESERVER=/usr/lib/wine/wineserver64
    mkdir -p "$WINEPREFIX"
    # shellcheck source=tests/wine/isolated.sh
    source "$root/tests/wine/isolated.sh"
    "$WINESERVER" -p || true
    trap '"$WINESERVER" -k || true' EXIT
    if [ ! -d "$WINEPREFIX/drive_c/bench" ]; then
      "$wine64" wineboot -i >/dev/null 2>&1
      mkdir -p "$WINEPREFIX/drive_c/bench"
      cp "$win_tree/bin/function32.exe" "$win_tree/dist/hostsvc32.dll" "$win_tree/dist/utilx32.dll" \
        "$WINEPREFIX/drive_c/bench/"
    fi
    src="Z:${m//\//\\}"
    measure "rm -rf '$WINEPREFIX/drive_c/copy'" \
      "'$wine64' 'C:\\bench\\function32.exe' CopyFolder '$src' 'C:\\copy' | tr -d '\\r' | grep -qx 'result: 1'" \
      "'$wine64' xcopy '$src' 'C:\\copy' /E /I /H /K /Q /Y > /dev/null"
    report wincopy "$1" 1.2 "$times"
  )
}

# The import of a generated database of n class rows and n attribute rows, through ODBC and
# the SQLite driver, against the sqlite3 shell dumping the same two tables as CSV.
dbclimp_row() {  # size factor
  local f=$2 db="$data/$1-dbclimp.db" n
  n=$(count 1000000 "$f")
  if [ ! -f "$db" ]; then
    "$bin/dbclimp-gen" synthetic "$n" | sqlite3 "$db.part"
    mv "$db.part" "$db"
  fi
  # shellcheck source=dbclimp/tests/odbc_env.sh
  source "$root/dbclimp/tests/odbc_env.sh"
  dbclimp_odbc_env "$work/odbc"
  local ours="'$bin/dbclimp-cli' --connect 'Driver=SQLite3;Database=$db;StepAPI=1' --class-table classes \
    --attribute-table attributes --role 'ClassNameE=Class Name' --role 'ClassSTE=Stereotype' \
    --role 'ClassDescE=Description' --role 'AttrIDE=Attr Key' --role 'AttrIDE2=Class Key' \
    --role 'AttrNameE=Attribute Name' --role 'AttrTypeE=Data Type' --role 'AttrValE=Initial Value' \
    --out '$work/eif' > '$work/dbclimp.out' 2> '$work/dbclimp.err' && grep -qx 'result: 0' '$work/dbclimp.out'"
  measure "rm -rf '$work/eif'" "$ours" \
    "sqlite3 -csv '$db' 'SELECT * FROM classes;' > /dev/null && sqlite3 -csv '$db' 'SELECT * FROM attributes;' > /dev/null"
  report dbclimp "$1" 1.2 "$times"
  # The peak memory of one more run (the library runs inside the 32-bit host).
  local kb
  kb=$(/usr/bin/python3 -c '
import resource, subprocess, sys
subprocess.check_call(["bash", "-c", sys.argv[1]])
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$ours")
  echo "dbclimp $1 peak-memory-KB: $kb" >> "$data/times.log"
  awk -v size="$1" -v kb="$kb" 'BEGIN {
    printf "%-11s %-5s %10s %10s %8.2f %6s  %s\n", "dbclimp-mem", size, sprintf("%.1f MB", kb / 1024), "64 MB",
      kb / 65536, "<= 1", (kb <= 65536 ? "ok" : "over")
  }'
  rm -rf "$work/eif" "$work/odbc"
}

# --- the rows ---

echo "bench: tools in $bin, inputs in $data, $runs runs each, medians of wall time"
echo "# $(date -u '+%Y-%m-%d %H:%M') load $(cut -d' ' -f1-3 /proc/loadavg)" >> "$data/times.log"
printf "%-11s %-5s %10s %10s %8s %6s\n" row size "ours s" "base s" ratio goal
for size in ${sizes//,/ }; do
  case $size in
    half) f=$(awk -v s="$scale" 'BEGIN { print s / 2 }') ;;
    full) f=$scale ;;
    *) echo "unknown size $size" >&2; exit 2 ;;
  esac
  for row in ${rows//,/ }; do
    case $row in
      replay)
        capture "$size" "$f"
        c="$data/$size.capture"
        measure : "'$bin/dodozed-cli' replay '$c' > /dev/null" "cat '$c' > /dev/null"
        report replay "$size" 10 "$times"
        ;;
      export)
        capture "$size" "$f"
        c="$data/$size.capture"
        # The site is written anew each time; the baseline copies the site the export wrote.
        "$bin/dodozed-cli" export "$c" --target "$work/site" > /dev/null 2> "$work/export.err"
        measure "rm -rf '$work/out' '$work/out.docreferences'" \
          "'$bin/dodozed-cli' export '$c' --target '$work/out' > /dev/null 2> '$work/export.err'" "cp -aT '$work/site' '$work/out'"
        report export "$size" 1.5 "$times"
        rm -rf "$work/site" "$work/site.docreferences" "$work/out"
        ;;
      clpetal)
        package_tree "$size" "$f"
        c="$data/$size.clpetal"
        out="$data/$size.ptl"  # the output path the capture names
        "$bin/clpetal-cli" "$c" --template "$bin/pwrite.dat" > /dev/null
        mv "$out" "$work/model.ptl"
        measure "rm -f '$out'" \
          "'$bin/clpetal-cli' '$c' --template '$bin/pwrite.dat' > /dev/null && test -s '$out'" \
          "cat '$c' '$bin/pwrite.dat' > /dev/null; dd if='$work/model.ptl' of='$out' bs=1M status=none"
        report clpetal "$size" 5 "$times"
        rm -f "$out" "$work/model.ptl"
        ;;
      copyfolder)
        model_folder "$size" "$f"
        m="$data/$size-model"
        measure "rm -rf '$work/copy'" \
          "'$bin/function32' CopyFolder '$m' '$work/copy' | grep -qx 'result: 1'" "cp -aT '$m' '$work/copy'"
        report copyfolder "$size" 1.2 "$times"
        rm -rf "$work/copy"
        ;;
      wincopy)
        model_folder "$size" "$f"
        wincopy "$size" "$data/$size-model"
        ;;
      word|wordsame)
        word_row "$size" "$row"
        ;;
      dbclimp)
        dbclimp_row "$size" "$f"
        ;;
      *) echo "unknown row $row" >&2; exit 2 ;;
    esac
  done
done
