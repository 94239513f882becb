#!/usr/bin/env bash
# The removal guards against the real system, on drive C of the throwaway prefix only: the
# spellings of the drive root, of C:\windows and of the profile are given to DeleteFile and
# ClearFolder (hostsvc32.dll) and to CreateEmptyFolderEx (utilx32.dll), every question
# answered Yes. Drive C must stay whole and nothing may go to the Recycle Bin. While the test
# runs the prefix has no drive Z: (the machine's own root), so that not even a failing guard
# could reach beyond the prefix.
# Usage: run_guard_test.sh hostsvc32_wine_test.exe utilx32_wine_test.exe
set -euo pipefail
host_exe=$1
util_exe=$2
dist=${TALVO_WIN_DIR:?}/dist
prefix=${WINEPREFIX:?}
drive_c=$prefix/drive_c
run=${TALVO_SOURCE_DIR:?}/tests/wine/run-exe.sh
wine=${TALVO_WINE:-wine}

# The prefix must have been booted (drive C with its Windows folder) before Z: goes away.
[ -d "$drive_c/windows" ] || timeout 120 "$wine" wineboot -i >/dev/null 2>&1 || true
[ -d "$drive_c/windows" ] || { echo "FAIL: the prefix has no drive C"; exit 1; }

work=$(mktemp -d "$drive_c/guard-test.XXXXXX")
name=$(basename "$work")
zlink=$prefix/dosdevices/z:
zsaved=$prefix/dosdevices/z-during-guard-test
restore() {
  if [ -L "$zsaved" ] && [ ! -e "$zlink" ] && [ ! -L "$zlink" ]; then mv "$zsaved" "$zlink"; fi
  rm -rf "$work"
}
trap restore EXIT
cp "$host_exe" "$util_exe" "$dist/hostsvc32.dll" "$dist/utilx32.dll" "$work/"

# Something to lose in each protected place, and a picture of drive C before.
users=("$drive_c"/users/*/)
sentinels=("$drive_c/guard-sentinel.txt" "$drive_c/windows/guard-sentinel.txt"
           "$drive_c/windows/system32/guard-sentinel.txt" "$drive_c/Program Files/guard-sentinel.txt")
for u in "${users[@]}"; do sentinels+=("${u}guard-sentinel.txt"); done
for s in "${sentinels[@]}"; do echo keep >"$s"; done
snapshot() { (cd "$drive_c" && find . -path "./$name" -prune -o -print | LC_ALL=C sort); }
snapshot >"$prefix/guard-before.txt"
trash=${XDG_DATA_HOME:-$HOME/.local/share}/Trash/files
trashed() { if [ -d "$trash" ]; then ls -A "$trash"; fi; }
trashed >"$prefix/guard-trash-before.txt"

if [ -L "$zlink" ]; then mv "$zlink" "$zsaved"; fi
status=0
(cd "$work" && bash "$run" "$work/$(basename "$host_exe")" guard) || status=1
(cd "$work" && bash "$run" "$work/$(basename "$util_exe")" 'C:\'"$name"'\utilx32.dll' guard) || status=1
restore
trap - EXIT

snapshot >"$prefix/guard-after.txt"
lost=$(LC_ALL=C comm -23 "$prefix/guard-before.txt" "$prefix/guard-after.txt")
rm -f "$prefix/guard-before.txt" "$prefix/guard-after.txt"
if [ -n "$lost" ]; then
  echo "FAIL: drive C lost entries:"
  head -20 <<<"$lost"
  status=1
fi
for s in "${sentinels[@]}"; do
  [ -f "$s" ] || { echo "FAIL: $s is gone"; status=1; }
  rm -f "$s"
done
if ! trashed | cmp -s - "$prefix/guard-trash-before.txt"; then
  echo "FAIL: something went to the Recycle Bin:"
  trashed | head
  status=1
fi
rm -f "$prefix/guard-trash-before.txt"
[ $status = 0 ] && echo "drive C whole after every guarded spelling"
exit $status
