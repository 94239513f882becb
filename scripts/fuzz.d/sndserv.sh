#!/usr/bin/env bash
# Bounded libFuzzer runs of what reaches sndserv from outside: the WAVE reader and the decoders
# behind it, seeded with files of its own writer, the crafted files of the tests, files of sox
# and the recording of the sample demonstration when there is one; and
# the DDE items (pokes of any text in any order, sound captured and played between them),
# seeded with the demonstration's session. Fails on a crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz/sndserv
rm -rf "$out/seeds-dde"
mkdir -p "$out/corpus" "$out/corpus-dde" "$out/seeds-dde"
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
core=(sndserv/wave_file.cc sndserv/wave_format.cc sndserv/codec_check.cc sndserv/resampler.cc sndserv/linear_pcm.cc
      sndserv/block_stream.cc sndserv/conversion.cc sndserv/fakes.cc common/bytes.cc common/text.cc)
clang++ "${flags[@]}" sndserv/wave_reader_fuzz.cc "${core[@]}" -o "$out/wave_reader_fuzz"
clang++ "${flags[@]}" sndserv/dde_poke_fuzz.cc sndserv/sndserv_form.cc sndserv/ring_buffer.cc "${core[@]}" \
  -o "$out/dde_poke_fuzz"
if [ -x build/native/bin/sndserv-wave ]; then
  build/native/bin/sndserv-wave tone "$out/corpus/tone.wav" --rate 8000 --ms 20 --freq 440
  build/native/bin/sndserv-wave gsm "$out/corpus/gsm.wav" --blocks 3
  # The crafted files of the tests, cut to the length the fuzzer takes.
  for kind in $(build/native/bin/sndserv-wave craft list | cut -d' ' -f1); do
    [ "$kind" = chunks ] && continue
    build/native/bin/sndserv-wave craft "$kind" "$out/crafted.wav"
    head -c 4096 "$out/crafted.wav" >"$out/corpus/crafted-$kind.wav"
  done
  rm -f "$out/crafted.wav"
fi
# The ADPCMs and float as sox writes them.
if command -v sox >/dev/null; then
  sox -n -r 8000 -c 1 -e ms-adpcm "$out/corpus/sox-msadpcm.wav" synth 0.1 sine 600
  sox -n -r 8000 -c 2 -e ima-adpcm "$out/corpus/sox-ima.wav" synth 0.1 sine 600
  sox -n -r 8000 -c 2 -b 24 "$out/corpus/sox-pcm24.wav" synth 0.05 sine 600
fi
if [ -f out/sample/sndserv/recorded.wav ]; then
  head -c 4096 out/sample/sndserv/recorded.wav >"$out/corpus/sample-recorded.wav"
fi
# The demonstration's session (steps: kind, length, bytes; see sndserv/dde_poke_fuzz.cc): the
# client's window, a recording with sound captured, stop, its playback, position, close.
printf '\000\0041332\001\014recorded.wav\010\040\010\040\004\000\003\001x\002\014recorded.wav\011\003\004\000\011\020\006\001x' \
  >"$out/seeds-dde/session"
# Playback from an offset, a format chosen for the next recording, and a file from outside.
printf '\000\0044242\002\017sunduks.wav?100\011\005\003\000\013\001\005\000\001\005f.wav\010\020\003\000' \
  >"$out/seeds-dde/offset-format"
if [ -f "$out/corpus/gsm.wav" ]; then
  n=$(stat -c %s "$out/corpus/gsm.wav")
  { printf "\\012\\$(printf %03o $((n & 255)))\\$(printf %03o $((n >> 8)))"
    cat "$out/corpus/gsm.wav"
    printf '\000\0044242\002\007any.wav\011\377\011\377\006\000'; } >"$out/seeds-dde/file"
fi
"$out/wave_reader_fuzz" "$out/corpus" -max_total_time=20 -runs=2000000 -max_len=4096 -timeout=10 \
  -rss_limit_mb=1024 -artifact_prefix="$out/" 2>&1 | tail -n 3
"$out/dde_poke_fuzz" "$out/corpus-dde" "$out/seeds-dde" -max_total_time=15 -runs=2000000 -max_len=4096 -timeout=10 \
  -rss_limit_mb=1024 -artifact_prefix="$out/" 2>&1 | tail -n 3
echo "sndserv fuzz runs finished without a crash"
