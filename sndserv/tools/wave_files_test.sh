#!/usr/bin/env bash
# The WAVE writer's files read back by independent readers: Python's wave module for PCM, sox
# for GSM 6.10; files that sox writes (the ADPCMs, WAVE_FORMAT_EXTENSIBLE, float) read by the
# reader; and the reader's refusal of a damaged file. Usage: wave_files_test.sh sndserv-wave
set -euo pipefail
tool=$1
work=$(mktemp -d /tmp/sndserv-wave-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" tone "$work/tone.wav" --rate 22050 --ms 1500 --freq 700
python3 - "$work/tone.wav" <<'PY' || fail "Python's wave module disagrees"
import sys, wave, struct
w = wave.open(sys.argv[1])
assert (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) == (1, 2, 22050, 33075), w.getparams()
frames = struct.unpack('<%dh' % w.getnframes(), w.readframes(w.getnframes()))
crossings = sum(1 for a, b in zip(frames, frames[1:]) if a < 0 <= b)
assert abs(crossings - 1050) <= 2, crossings   # 700 Hz for 1.5 s
PY
"$tool" info "$work/tone.wav" | grep -qx "duration_ms: 1500" || fail "info of the tone"

"$tool" gsm "$work/gsm.wav" --blocks 69
[ "$(sox --i -r "$work/gsm.wav")" = 11025 ] || fail "sox: GSM rate"
[ "$(sox --i -c "$work/gsm.wav")" = 1 ] || fail "sox: GSM channels"
[ "$(sox --i -s "$work/gsm.wav")" = $((69 * 320)) ] || fail "sox: GSM sample count"
sox --i -e "$work/gsm.wav" | grep -q GSM || fail "sox: not read as GSM"
sox "$work/gsm.wav" -t raw -e signed -b 16 "$work/gsm.raw"
[ "$(stat -c %s "$work/gsm.raw")" = $((69 * 320 * 2)) ] || fail "sox decodes another length"

for args in "-e ms-adpcm -r 22050 -c 1" "-e ms-adpcm -r 44100 -c 2" "-e ima-adpcm -r 8000 -c 1" \
            "-e ima-adpcm -r 11025 -c 2" "-b 24 -r 44100 -c 2" "-e floating-point -b 32 -r 48000 -c 1" \
            "-b 32 -r 22050 -c 1" "-b 8 -r 8000 -c 1"; do
  # shellcheck disable=SC2086
  sox -n $args "$work/sox.wav" synth 0.75 sine 500
  out=$("$tool" info "$work/sox.wav") || fail "a file sox writes with $args: $out"
  # Whole blocks: the last one is padded.
  grep -qxE "duration_ms: (7[4-9][0-9]|800)" <<<"$out" || fail "sox $args: $out"
done

head -c 1000 "$work/tone.wav" >"$work/cut.wav"
if "$tool" info "$work/cut.wav" >"$work/cut.txt"; then fail "a cut file was accepted"; fi
grep -q "truncated" "$work/cut.txt" || fail "cut file: $(cat "$work/cut.txt")"
echo "sndserv WAVE files: ok"
