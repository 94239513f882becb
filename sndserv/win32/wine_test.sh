#!/usr/bin/env bash
# sndserv.exe under Wine, driven over DDE by sndserv_dde_client.exe as the host would drive
# it. Sound comes from a private PulseAudio daemon of this test (its own runtime folder, a
# null sink whose monitor is the default source), killed at the end: the recorder hears what
# is played into the sink. Needs the native build of the same tree (sndserv-wave) and sox.
set -euo pipefail
src=${TALVO_SOURCE_DIR:?}
win=${TALVO_WIN_DIR:-${TALVO_WIN32_DIR:?}}
wine=${TALVO_WINE:-wine}
native_bin=${SNDSERV_NATIVE_BIN:-$win/../native/bin}
client=$win/bin/sndserv_dde_client.exe
: "${WINEPREFIX:?}"

[ -x "$native_bin/sndserv-wave" ] || { echo "sndserv-wave not built in $native_bin"; exit 1; }

work=$(mktemp -d /tmp/sndserv-wine-test.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
  fi
  stop_private_pulse 2>/dev/null || true
  "$wine" reg delete 'HKCU\Software\Wine\Drivers' /v Audio /f >/dev/null 2>&1 || true
  # The devices of the private sound server are gone with it: so are their entries.
  "$wine" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\MMDevices' /f >/dev/null 2>&1 || true
  "$wine" reg delete 'HKCU\Software\Wine\Drivers\winepulse.drv' /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
winpath() { echo "Z:${1//\//\\}"; }
files=$work/files
mkdir -p "$files" "$work/app" "$work/home"
# Sound clients (Wine's driver, sox) keep their settings under the home: one of the test's own.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache
cp "$win/dist/sndserv.exe" "$work/app/"

# The private sound system.
source "$src/sndserv/win32/private_pulse.sh"
start_private_pulse "$work/pulse" || fail "PulseAudio did not start"

start_server() {
  "$wine" "$work/app/sndserv.exe" >/dev/null 2>&1 &
  server_pid=$!
}
stop_server() {
  for _ in $(seq 1 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$server_pid" 2>/dev/null; then fail "sndserv.exe still runs after DdeClose"; fi
  wait "$server_pid" || true
  server_pid=
}
step() {
  echo "--- $1"
  shift
  # Into a file, not a pipe: a Wine server or desktop process that the client happens to
  # start would hold a pipe open after the client has ended.
  timeout 240 "$wine" "$client" "$@" >"$work/client.out" 2>/dev/null || true
  tr -d '\r' <"$work/client.out" | tee "$work/client.txt"
  grep -qx ok "$work/client.txt" || fail "client steps"
}

"$native_bin/sndserv-wave" tone "$files/tone.wav" --rate 22050 --ms 3000 --freq 500
head -c 5000 "$files/tone.wav" >"$files/cut.wav"
tone=$(winpath "$files/tone.wav")

# The advise loop ends with the request after it (a request opens a new conversation): Wine's
# DDEML mixes up the acknowledgement of a later poke with advise data still waiting.
# One client runs the whole conversation (each Wine program start is slow where Wine runs
# through qemu). A tone is played into the sink throughout; the recording steps hear it.
timeout 300 sox -q -n -t pulseaudio default synth 240 sine 800 vol 0.5 &
player=$!
start_server
step "the server with sound" \
  poke DdePosition x quiet 500 \
  request DdeInit 1332 request DdeRecord sunduks.wav request DdePlayback sunduks.wav request DdeStop "" \
  init poke DdePosition x expect 13 -1 \
  poke DdePlayback "$(winpath "$files/missing.wav")" expect 11 0 \
  poke DdePlayback "$tone?3001" expect 12 0 \
  poke DdePlayback "$(winpath "$files/cut.wav")" expect 12 0 \
  request DdePlayback "$(winpath "$files/cut.wav")" \
  init advise DdePlayback poke DdePlayback "$tone" expect 1 0 advised DdePlayback "$tone" \
  request DdePlayback "$tone" \
  poke DdeRecord "$(winpath "$files/ignored.wav")" quiet 500 \
  expect 0 0 poke DdePosition x expect 13 -1 \
  poke DdePlayback "$tone?1500" expect 1 0 poke DdePosition x expect 13 '>=1500' \
  poke DdeStop x expect 0 0 \
  poke DdeRecord "$(winpath "$files/rec.wav")" expect 3 0 sleep 3000 \
  poke DdePosition x expect 13 '>=100000' poke DdeStop x expect 2 0 \
  poke DdePlayback "$(winpath "$files/rec.wav")" expect 1 0 expect 0 0 \
  poke DdeFormat x chooser ok pcm sleep 300 \
  poke DdeRecord "$(winpath "$files/pcm.wav")" expect 3 0 sleep 500 poke DdeStop x expect 2 0 \
  poke DdeFormat x chooser cancel sleep 300 \
  poke DdeRecord "$(winpath "$files/pcm2.wav")" expect 3 0 sleep 300 poke DdeStop x expect 2 0 \
  poke DdeRecord "$(winpath "$files/closed.wav")" expect 3 0 sleep 2000 poke DdePosition x expect 13 '>=1' \
  poke DdeClose x expect 2 0
stop_server
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
[ ! -e "$files/ignored.wav" ] || fail "a record poke while playing made a file"

# The tone recorded in GSM 6.10.
sox --i "$files/rec.wav"
[ "$(sox --i -r "$files/rec.wav")" = 11025 ] || fail "recording rate"
sox --i -e "$files/rec.wav" | grep -q GSM || fail "the recording is not GSM 6.10"
sox "$files/rec.wav" -t raw -e signed -b 16 -c 1 -r 8000 "$work/rec.raw"
python3 - "$work/rec.raw" <<'PY' || fail "the recording does not hold the tone"
import math, struct, sys
raw = open(sys.argv[1], 'rb').read()
x = struct.unpack('<%dh' % (len(raw) // 2), raw)
# The loudest second of the recording, then the strongest frequency in it (Goertzel).
best = max(range(0, max(1, len(x) - 8000), 800), key=lambda i: sum(abs(v) for v in x[i:i + 8000]))
seg = x[best:best + 8000]
def power(f):
    w = 2 * math.cos(2 * math.pi * f / 8000)
    s1 = s2 = 0.0
    for v in seg:
        s1, s2 = v + w * s1 - s2, s1
    return s1 * s1 + s2 * s2 - w * s1 * s2
f = max(range(100, 3000, 10), key=power)
f = max(range(f - 10, f + 11), key=power)
print('dominant frequency: %d Hz' % f)
sys.exit(0 if abs(f - 800) <= 800 * 0.03 else 1)
PY
# The format chosen in the chooser, kept after Cancel.
sox --i -e "$files/pcm.wav" | grep -q "Signed Integer PCM" || fail "the chosen PCM format was not used"
sox --i -e "$files/pcm2.wav" | grep -q "Signed Integer PCM" || fail "Cancel changed the format"
# The recording ended by DdeClose.
"$native_bin/sndserv-wave" info "$files/closed.wav" || fail "the file of a closed recording is refused"
samples=$(sox --i -s "$files/closed.wav") || fail "sox does not read the file of a closed recording"
[ "$samples" -gt 0 ] || fail "the closed recording holds no sound"

# No sound system at all: Wine without an audio driver.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
start_server
step "no sound device" \
  init poke DdePlayback "$tone" expect 14 0 \
  poke DdeRecord "$(winpath "$files/nodevice.wav")" box "sound input device" quiet 300 \
  poke DdePosition x expect 13 -1 poke DdeClose x
stop_server
[ ! -e "$files/nodevice.wav" ] || fail "a recording without a device made a file"
echo "sndserv under Wine: ok"
