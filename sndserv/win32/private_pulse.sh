# Sourced by sndserv's Wine test and demonstration. start_private_pulse DIR starts a PulseAudio
# daemon of its own with its runtime and state folders inside DIR (never the session of the
# machine's user): one null sink "talvo", whose monitor is the default source, so whatever is
# played into the sink can be recorded. It exports the variables that lead clients (Wine's
# driver, sox) to it. stop_private_pulse ends it.
start_private_pulse() {
  local dir=$1
  mkdir -p "$dir/run" "$dir/home"
  export XDG_RUNTIME_DIR=$dir/run PULSE_RUNTIME_PATH=$dir/run/pulse PULSE_STATE_PATH=$dir/pulse-state
  export PULSE_SERVER=unix:$dir/run/pulse/native
  cat >"$dir/default.pa" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=talvo rate=44100
set-default-sink talvo
set-default-source talvo.monitor
PA
  HOME=$dir/home pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
    --use-pid-file=no --log-target=file:"$dir/pulse.log" &
  PULSE_PID=$!
  local _
  for _ in $(seq 1 100); do
    [ -S "$dir/run/pulse/native" ] && return 0
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  cat "$dir/pulse.log" >&2 || true
  return 1
}

stop_private_pulse() {
  if [ -n "${PULSE_PID:-}" ]; then
    kill "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
    PULSE_PID=
  fi
}
