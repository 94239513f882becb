#!/usr/bin/env bash
# sndserv.exe under Wine, driven over DDE by sndserv_dde_client.exe as the host would drive
# it. Sound comes from a private PulseAudio daemon of this test (its own runtime folder, a
# null sink whose monitor is the default source), killed at the end: the recorder hears what
# is played into the sink. The cases are the rows of the tables below, one table per run of
# the server; the client's watcher fails a run on any box or chooser that no row asked for.
# Every file is made here, by sox or by sndserv-wave (the native build of the same tree).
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
player=
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
  fi
  if [ -n "$player" ]; then kill "$player" 2>/dev/null || true; fi
  stop_private_pulse 2>/dev/null || true
  "$wine" reg delete 'HKCU\Software\Wine\Drivers' /v Audio /f >/dev/null 2>&1 || true
  for exe in sndserv.exe sndserv_dde_client.exe; do
    "$wine" reg delete "HKCU\\Software\\Wine\\AppDefaults\\$exe" /f >/dev/null 2>&1 || true
  done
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

# The server and the client share a virtual desktop of Wine's: without a window manager (Xvfb
# has none) Wine waits 2 s for one to take every hidden window, after each box and chooser.
for exe in sndserv.exe sndserv_dde_client.exe; do
  "$wine" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\Explorer" /v Desktop /d talvo-sndserv /f >/dev/null 2>&1
done
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v talvo-sndserv /d 1280x1024 /f >/dev/null 2>&1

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
# run NAME: the client runs the table on standard input against the server.
run() {
  echo "--- $1 (at $SECONDS s)"
  cat >"$work/table.txt"
  # Into a file, not a pipe: a Wine server or desktop process that the client happens to
  # start would hold a pipe open after the client has ended.
  timeout 400 "$wine" "$client" --script "$(winpath "$work/table.txt")" >"$work/client.out" 2>/dev/null || true
  tr -d '\r' <"$work/client.out" | tee "$work/client.txt"
  grep -qx ok "$work/client.txt" || fail "$1"
}
f() { winpath "$files/$1"; }

# Every format the chooser offers, recorded and played back through the server's pipeline with
# the system's codecs (test devices in place of the sound card): no error, the right file.
mkdir -p "$work/formats"
"$wine" "$win/bin/sndserv_formats_check.exe" "$(winpath "$work/formats")" >"$work/formats.out" 2>/dev/null || true
tr -d '\r' <"$work/formats.out" >"$work/formats.txt"
grep -E "FAIL|formats offered" "$work/formats.txt" || true
grep -q "formats offered, 0 failed" "$work/formats.txt" || fail "recording in the formats of the chooser"
echo "--- formats of the chooser checked (at $SECONDS s)"

# The files: made by sox as current recorders write them, and crafted by sndserv-wave.
wave=$native_bin/sndserv-wave
"$wave" tone "$files/tone.wav" --rate 22050 --ms 3000 --freq 500
head -c 5000 "$files/tone.wav" >"$files/cut.wav"
sox -n -r 22050 -c 1 -e ms-adpcm "$files/msadpcm.wav" synth 0.5 sine 600
# Longer than the sound that is decoded ahead at the start (3.5 s at this rate).
sox -n -r 44100 -c 2 -e ms-adpcm "$files/msadpcm-long.wav" synth 4 sine 600
sox -n -r 22050 -c 1 -e ima-adpcm "$files/ima.wav" synth 0.5 sine 600
sox -n -r 44100 -c 2 -b 24 "$files/pcm24.wav" synth 0.5 sine 600
sox -n -r 22050 -c 1 -e floating-point -b 32 "$files/float.wav" synth 0.5 sine 600
for kind in msadpcm-spb0 msadpcm-block1 msadpcm-spb-large msadpcm-coefficients ima-spb ima-stereo-3ch \
            ext-unknown msadpcm-predictor ima-step chunks ext-float rate-768k; do
  "$wave" craft "$kind" "$files/$kind.wav"
done
cp "$files/tone.wav" "$files/held.wav"
cp "$files/tone.wav" "$files/readonly.wav"
chmod 444 "$files/readonly.wav"
refused=
for kind in msadpcm-spb0 msadpcm-block1 msadpcm-spb-large msadpcm-coefficients ima-spb ima-stereo-3ch ext-unknown \
            rate-768k; do
  refused+="poke DdePlayback $(f $kind.wav) expect 12 0 timed 0..1000 "
done

# A tone is played into the sink throughout; the recording rows hear it.
timeout 600 sox -q -n -t pulseaudio default synth 600 sine 800 vol 0.5 &
player=$!
start_server
run "the server with sound" <<EOF
row "nothing is sent before DdeInit; the items start with their texts"
  poke DdePosition x quiet 500
  request DdeInit 1332 request DdeRecord sunduks.wav request DdePlayback sunduks.wav request DdeStop ""
row "idle: position -1, a missing file 11, offsets past the end and a cut file 12"
  init poke DdePosition x expect 13 -1
  poke DdePlayback $(f missing.wav) expect 11 0
  poke DdePlayback $(f tone.wav)?3001 expect 12 0
  poke DdePlayback $(f tone.wav)?3001abc expect 12 0
  poke DdePlayback $(f tone.wav)?99999999999 expect 12 0
  poke DdePlayback $(f cut.wav) expect 12 0
  # The advise loop ends with the request after it (a request opens a new conversation):
  # Wine's DDEML mixes up the acknowledgement of a later poke with advise data still waiting.
  request DdePlayback $(f cut.wav)
row "a PCM file plays to its end, with an advise of the item; a record poke meanwhile is ignored"
  init advise DdePlayback poke DdePlayback $(f tone.wav) expect 1 0 advised DdePlayback $(f tone.wav)
  request DdePlayback $(f tone.wav)
  poke DdeRecord $(f ignored.wav) quiet 500
  expect 0 0 timed 1500..6000 poke DdePosition x expect 13 -1
row "a start offset: the position counts from it"
  poke DdePlayback $(f tone.wav)?1500 expect 1 0 poke DdePosition x expect 13 >=1500 poke DdeStop x expect 0 0
row "a recording in the default format (GSM 6.10), and no box after it stops"
  poke DdeRecord $(f rec.wav) expect 3 0 sleep 2000
  poke DdePosition x expect 13 >=80000 poke DdeStop x expect 2 0 nodialog 1000
row "the recording plays back"
  poke DdePlayback $(f rec.wav) expect 1 0 expect 0 0
row "MS ADPCM and IMA ADPCM files made by sox play to their end"
  poke DdePlayback $(f msadpcm.wav) expect 1 0 expect 0 0 timed 400..3000
  poke DdePlayback $(f msadpcm-long.wav) expect 1 0 expect 0 0 timed 3800..10000
  poke DdePlayback $(f ima.wav) expect 1 0 expect 0 0 timed 400..3000
row "24-bit PCM (WAVE_FORMAT_EXTENSIBLE) and float files play to their end"
  poke DdePlayback $(f pcm24.wav) expect 1 0 expect 0 0 timed 400..3000
  poke DdePlayback $(f float.wav) expect 1 0 expect 0 0 timed 400..3000
  poke DdePlayback $(f ext-float.wav) expect 1 0 expect 0 0 timed 400..3000
row "files crafted against the codecs or the device answer 12 within a second"
  $refused
  poke DdePosition x expect 13 -1
row "ADPCM blocks that no codec can decode play as silence"
  poke DdePlayback $(f msadpcm-predictor.wav) expect 1 0 expect 0 0
  poke DdePlayback $(f ima-step.wav) expect 1 0 expect 0 0
row "a file of a million empty chunks starts within a second"
  poke DdePlayback $(f chunks.wav) expect 1 0 timed 0..1000 poke DdeStop x expect 0 0
row "recordings in the formats of the chooser, and no box after any"
  poke DdeFormat x chooser pick PCM "22050 Hz; 16" sleep 300
  poke DdeRecord $(f pcm.wav) expect 3 0 sleep 500 poke DdeStop x expect 2 0 nodialog 500
  poke DdeFormat x chooser cancel sleep 300
  poke DdeRecord $(f pcm2.wav) expect 3 0 sleep 300 poke DdeStop x expect 2 0 nodialog 500
  poke DdeFormat x chooser pick "IMA ADPCM" "11025 Hz" sleep 300
  poke DdeRecord $(f ima-rec.wav) expect 3 0 sleep 500 poke DdeStop x expect 2 0 nodialog 500
  poke DdeFormat x chooser pick "GSM 6.10" "11025 Hz" sleep 300
row "two DdeFormat pokes in a row: one chooser"
  poke DdeFormat x poke DdeFormat x chooser cancel nodialog 1500
row "device names are refused as file names"
  poke DdeRecord NUL box "Cannot create file" expect 2 0
  poke DdeRecord $(f con.wav) box "Cannot create file" expect 2 0
  poke DdeRecord COM1 box "Cannot create file" expect 2 0
row "an old file that another program holds (sharing deletion) is replaced by the recording"
  hold $(f held.wav) poke DdeRecord $(f held.wav) expect 3 0 sleep 500 poke DdeStop x expect 2 0 release
row "a read-only old file is not replaced"
  poke DdeRecord $(f readonly.wav) box "Cannot replace file" expect 2 0
row "memory after many recordings (200 of them in the native test of the same code)"
  cycles 5 $(f cycle.wav) memory cycles 50 $(f cycle.wav) growth <=1024
row "DdeClose while recording ends it with 2; a poke right after it starts nothing"
  poke DdeRecord $(f closed.wav) expect 3 0 sleep 1000 poke DdePosition x expect 13 >=1
  poke DdeClose x poke? DdeRecord $(f late.wav) expect 2 0 quiet 1000
EOF
stop_server
[ ! -e "$files/ignored.wav" ] || fail "a record poke while playing made a file"
[ ! -e "$files/late.wav" ] || fail "a record poke after DdeClose made a file"
ls "$files" | grep -q '^~snd' && fail "a temporary file was left: $(ls "$files" | grep '^~snd')"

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
# The formats chosen in the chooser, the one kept after Cancel, and the held file replaced.
for rec in pcm pcm2 ima-rec held; do echo "$rec.wav: $(sox --i -e "$files/$rec.wav"), $(sox --i -d "$files/$rec.wav")"; done
sox --i -e "$files/pcm.wav" | grep -q "Signed Integer PCM" || fail "the chosen PCM format was not used"
sox --i -e "$files/pcm2.wav" | grep -q "Signed Integer PCM" || fail "Cancel changed the format"
sox --i -e "$files/ima-rec.wav" | grep -q "IMA" || fail "the chosen IMA ADPCM format was not used"
for rec in pcm ima-rec held; do
  [ "$(sox --i -s "$files/$rec.wav")" -gt 0 ] || fail "$rec.wav holds no sound"
done
sox --i -e "$files/held.wav" | grep -q GSM || fail "the held file was not replaced by the recording"
cmp -s "$files/readonly.wav" "$files/tone.wav" || fail "the read-only old file was replaced"
# The recording ended by DdeClose.
"$native_bin/sndserv-wave" info "$files/closed.wav" || fail "the file of a closed recording is refused"
samples=$(sox --i -s "$files/closed.wav") || fail "sox does not read the file of a closed recording"
[ "$samples" -gt 0 ] || fail "the closed recording holds no sound"

# A client window whose thread hangs: the notifications it does not take are dropped, the
# server goes on and ends on DdeClose.
start_server
run "a hung client window" <<EOF
row "a hung client window does not hold the server"
  hang poke DdePosition x poke DdeRecord $(f hung.wav) sleep 500 poke DdeStop x poke DdeClose x
EOF
stop_server
[ "$(sox --i -s "$files/hung.wav")" -gt 0 ] || fail "the recording for a hung client holds no sound"
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
player=

# No sound system at all: Wine without an audio driver.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
start_server
run "no sound device" <<EOF
row "without a sound device: 14 for playback, the box and 2 for recording"
  init poke DdePlayback $(f tone.wav) expect 14 0
  poke DdeRecord $(f nodevice.wav) box "sound input device" expect 2 0
  poke DdePosition x expect 13 -1 poke DdeClose x
EOF
stop_server
[ ! -e "$files/nodevice.wav" ] || fail "a recording without a device made a file"
echo "sndserv under Wine: ok"
