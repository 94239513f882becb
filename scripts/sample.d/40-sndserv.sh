#!/usr/bin/env bash
# sndserv demonstration: the recorder runs under Wine with a private PulseAudio daemon (a null
# sink whose monitor is the default source). A short tune is played into the sink while
# sndserv records it over DDE; then sndserv plays its recording back while sox captures what
# it plays. Results in out/sample/sndserv/. Where this machine has no way to run it, it says why.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=out/sample/sndserv
skip() { echo "sndserv: demonstration skipped: $*"; exit 0; }

command -v pulseaudio >/dev/null || skip "pulseaudio is not installed (bash scripts/setup.sh installs it)"
command -v sox >/dev/null || skip "sox is not installed (bash scripts/setup.sh installs it)"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"
source scripts/wine-env.sh
bash scripts/wine-run.sh "$TALVO_WINE" --version >/dev/null 2>&1 || skip "Wine does not run here"
tree=$TALVO_WINE_TREE
[ -f "build/$tree/build.ninja" ] || cmake --preset "$tree" >/dev/null
cmake --build --preset "$tree" --target sndserv sndserv_dde_client >/dev/null

mkdir -p "$out"
rm -f "$out/recorded.wav" "$out/heard.wav"
work=$(mktemp -d /tmp/sndserv-sample.XXXXXX)
export WINEPREFIX=$work/prefix HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
export XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
source sndserv/win32/private_pulse.sh
cleanup() {
  bash scripts/wine-run.sh "$WINESERVER" -k >/dev/null 2>&1 || true
  stop_private_pulse
  rm -rf "$work"
}
trap cleanup EXIT
start_private_pulse "$work/pulse" || skip "the private PulseAudio daemon did not start"

recorded=Z:$(realpath "$out")/recorded.wav
recorded=${recorded//\//\\}
echo "sndserv: preparing a Wine prefix and recording a tune played into the sound system..."
bash scripts/wine-run.sh xvfb-run -a bash -c '
  set -e
  "$TALVO_WINE" wineboot -i >/dev/null 2>&1 || true
  "$TALVO_WINE" build/'"$tree"'/dist/sndserv.exe >/dev/null 2>&1 &
  client() {
    timeout 240 "$TALVO_WINE" build/'"$tree"'/bin/sndserv_dde_client.exe "$@" >"'"$work"'/client.out" 2>/dev/null || true
    tr -d "\r" <"'"$work"'/client.out" | grep -qx ok
  }
  # The tune is played once sndserv has created its file, that is once it records.
  client init poke DdeRecord "'"$recorded"'" expect 3 sleep 5000 poke DdeStop x expect 2 &
  recorder=$!
  for _ in $(seq 1 900); do [ -s "'"$out"'/recorded.wav" ] && break; sleep 0.1; done
  sox -q -n -t pulseaudio default synth 0.5 sine 100 vol 0 : synth 0.5 sine 523 : synth 0.5 sine 659 : \
      synth 0.5 sine 784 : synth 1 sine 1047 vol 0.4 2>/dev/null || true
  wait $recorder
  # What sndserv plays is heard on the sink; leading silence is cut off afterwards.
  sox -q -t pulseaudio default -c 1 "'"$work"'/heard.wav" 2>/dev/null &
  capture=$!
  client init poke DdePlayback "'"$recorded"'" expect 1 expect 0 poke DdeClose x
  kill -INT $capture; wait $capture || true
  sox "'"$work"'/heard.wav" "'"$out"'/heard.wav" silence 1 0.05 0.5%
  "$WINESERVER" -k || true
' || { echo "sndserv: the demonstration failed"; exit 1; }
echo "sndserv: recorded by sndserv over DDE: $out/recorded.wav ($(sox --i -e "$out/recorded.wav"), $(sox --i -d "$out/recorded.wav"))"
echo "sndserv: what sndserv played back, as the sound system heard it: $out/heard.wav"
