#!/usr/bin/env bash
# Tries the product by hand under Wine: builds what it needs, makes a throwaway Wine prefix,
# installs the Windows binaries there as README "Install beside the host" says (into
# C:\Program Files\TALVO Modeler, the host's folder), writes the sample model's pages and
# pictures where its model header says (C:\TALVO\Models\Nordwind), starts dodozed.exe on a
# Wine virtual desktop and sends it the sample model with the host simulator.
#   bash scripts/try-under-wine.sh                     the window stays open on your display
#   bash scripts/try-under-wine.sh --screenshot FILE   pictures of the main window and of the
#                                                      "Export to HTML" dialog into FILE (PNG)
# Without --screenshot it needs a display (DISPLAY) and runs until the exporter ends (its
# Close button, or Exit in its tray menu) or Ctrl+C. With --screenshot it runs on a virtual
# display of its own and ends by itself. The prefix is removed at the end in both cases.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

shot=
while [ $# -gt 0 ]; do
  case $1 in
    --screenshot)
      [ $# -ge 2 ] || { echo "try-under-wine: --screenshot needs a file name" >&2; exit 2; }
      shot=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "try-under-wine: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [ -z "$shot" ] && [ -z "${DISPLAY:-}" ]; then
  echo "try-under-wine: no display (DISPLAY is not set); run it in a desktop session, or use" \
       "--screenshot FILE to take pictures on a virtual display" >&2
  exit 2
fi
if [ -n "$shot" ]; then mkdir -p "$(dirname "$shot")"; fi

# What it needs: the packages, the native tools that write the host's files, and the product
# with the host simulator and the screenshot tool in the tree that Wine runs here.
bash scripts/setup.sh
source scripts/wine-env.sh
tree=$TALVO_WINE_TREE
[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
cmake --build --preset native --target dodozed-hostpages wmfgen >/dev/null
[ -f "build/$tree/build.ninja" ] || cmake --preset "$tree" >/dev/null
cmake --build --preset "$tree" --target dodozed dodozed_html_data hostsvc32 utilx32 clpetal \
  clpetal_template dbclimp sndserv hostsim winshot >/dev/null

work=$(mktemp -d /tmp/talvo-try.XXXXXX)
export WINEPREFIX=$work/prefix
# The display's key stays where it is when Wine's home moves into the prefix.
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then export XAUTHORITY=$HOME/.Xauthority; fi
# Wine's home (Desktop links, Recycle Bin) inside the throwaway folder as well.
source tests/wine/isolated.sh
cleanup() {
  bash scripts/wine-run.sh "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export TRY_ROOT=$root TRY_TREE=$tree TRY_SHOT=$shot
# Everything that runs Wine runs inside one wine-run.sh, so that on the route through qemu the
# Wine server and the programs share the namespace in which 32-bit programs run.
inside='
  set -euo pipefail; [ -z "${TRY_TRACE:-}" ] || set -x
  dist=$TRY_ROOT/build/$TRY_TREE/dist
  echo "try-under-wine: preparing a Wine prefix in $WINEPREFIX ..."
  "$TALVO_WINE" wineboot -i >/dev/null 2>&1 || true
  "$WINESERVER" -w || true
  c=$WINEPREFIX/drive_c

  # The installation: every deliverable with its data in the host'"'"'s folder.
  app="$c/Program Files/TALVO Modeler"
  mkdir -p "$app"
  cp -r "$dist/dodozed.exe" "$dist/snippets" "$dist/assets" "$dist/hostsvc32.dll" \
        "$dist/utilx32.dll" "$dist/clpetal.dll" "$dist/pwrite.dat" "$dist/dbclimp.dll" \
        "$dist/sndserv.exe" "$app/"
  printf "[Export Parameters]\r\nHTML Target Folder=C:\\\\TALVO\\\\Export\\\\Nordwind\r\n" >"$app/dodozed.ini"
  printf "[HTML]\r\nExtension=html\r\nDGRSFolder=dgrs\r\nETCFolder=etc\r\n" >"$app/rimb4.ini"

  # What the host leaves on disk for the sample model: its HTML pages and its pictures.
  model=$c/TALVO/Models/Nordwind
  "$TRY_ROOT/build/native/bin/dodozed-hostpages" "$TRY_ROOT/dodozed/samples/nordwind.capture" "$model/HTML" >/dev/null
  "$TRY_ROOT/build/native/bin/wmfgen" "$TRY_ROOT/dodozed/samples/nordwind.capture" "$model/WMF" >/dev/null
  mkdir -p "$c/TALVO/Export" "$c/TALVO/Tools"
  cp "$TRY_ROOT/build/$TRY_TREE/bin/hostsim.exe" "$TRY_ROOT/build/$TRY_TREE/bin/winshot.exe" \
     "$TRY_ROOT/dodozed/samples/nordwind.capture" "$c/TALVO/Tools/"

  # Every program of the prefix on one virtual desktop (a window of its own on the display,
  # with a taskbar and the tray), so that the host simulator finds the exporter there.
  "$TALVO_WINE" reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d TALVO /f >/dev/null 2>&1
  "$TALVO_WINE" reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v TALVO /d 1024x768 /f >/dev/null 2>&1

  # The exporter, then the model as the host sends it.
  "$TALVO_WINE" "C:\\Program Files\\TALVO Modeler\\dodozed.exe" >/dev/null 2>&1 &
  cd "$c/TALVO/Tools"
  # A capture begins with a reset, so sending it again after a stalled try is harmless.
  sent=
  for attempt in 1 2 3; do
    if timeout 150 "$TALVO_WINE" hostsim.exe copydata "C:\\TALVO\\Tools\\nordwind.capture" --wait 120 | tr -d "\r"; then
      sent=1; break
    fi
    echo "try-under-wine: the host simulator did not get through (try $attempt of 3)"
  done
  [ -n "$sent" ] || { echo "try-under-wine: the model could not be sent to dodozed.exe" >&2; exit 1; }
  if [ -n "$TRY_SHOT" ]; then
    timeout 300 "$TALVO_WINE" winshot.exe window TMainForm press TMainForm "Export Model to HTML" \
      window "caption:Export to HTML" save "C:\\TALVO\\shot.png" close "caption:Export to HTML" \
      2>&1 | tr -d "\r" || { echo "try-under-wine: no pictures taken" >&2; exit 1; }
    cp "$c/TALVO/shot.png" "$TRY_SHOT"
    echo "try-under-wine: the main window and the export dialog: $TRY_SHOT"
    "$WINESERVER" -k || true
  else
    echo "try-under-wine: the exporter is open on the Wine desktop \"TALVO\" with the sample model."
    echo "  The host'"'"'s folder is $app; the export goes to C:\\TALVO\\Export\\Nordwind"
    echo "  ($c/TALVO/Export). Close the exporter (Close, or Exit in its tray menu) or press Ctrl+C to end."
    "$WINESERVER" -w || true
  fi
'
if [ -n "$shot" ]; then
  bash scripts/wine-run.sh xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$inside"
else
  bash scripts/wine-run.sh bash -c "$inside"
fi
