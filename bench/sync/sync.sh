#!/bin/bash
# Music against picture, measured where the sound leaves a stand-in device (sync_device: a FIFO
# that SDL's disk audio driver writes into, drained in real time), with the demo's clock origin,
# clock readings and swaps logged by sync_probe.so; sync_report lines them up.
#   bench/sync/sync.sh BUILD_DIR CASE [SECONDS]
# CASE: run (SECONDS, default 90), start (RUNS runs of 3 s, default 20), stop (the process
# stopped 5 s at 5 s), stall (the device takes nothing for 5 s at 5 s), slow and fast (the
# device 1 % off, SECONDS), stopped_reader (the device stops taking samples after 100 KB),
# unopenable (a FIFO nobody reads), unanswering (a sound server that accepts and never answers).
# BUSY=N runs N busy loops beside it. Starts its own Xvfb when DISPLAY is not set.
set -uo pipefail
build=$(cd "$1" && pwd)
case_name=$2
seconds=${3:-}
here=$build/bench/sync
run_dir=$build/run
work=$(mktemp -d)
busy_pids=()
cleanup() {
  for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${device_pid:-}" ] && kill "$device_pid" 2>/dev/null
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
  xvfb=$!
  read -r -t 30 -u "$fd" number || { echo "sync: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$number
fi
for _ in $(seq "${BUSY:-0}"); do (while :; do :; done) & busy_pids+=($!); done
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One run: the device (arguments: its options), the demo for $1 seconds, Escape. Sets
# window_ms (start to window), escape_ms (Escape to the end), status.
play() {
  local length=$1
  shift
  rm -f "$work/fifo" "$work/recording" "$work/log"
  mkfifo "$work/fifo"
  if [ "${no_device:-0}" = 0 ]; then
    "$here/sync_device" "$work/fifo" "$work/recording" "$@" &
    device_pid=$!
    sleep 0.2
  fi
  local started
  started=$(now_ms)
  (cd "$run_dir" && SDL_AUDIODRIVER=${driver:-disk} SDL_DISKAUDIOFILE=$work/fifo \
    LUMATIDE_SYNC_LOG=$work/log LD_PRELOAD=$here/libsync_probe.so exec ./lumatide -w \
    >"$work/out" 2>"$work/err") &
  demo_pid=$!
  window=
  for _ in $(seq 400); do
    window=$(xdotool search --name '^lumatide$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.02
  done
  window_ms=$(($(now_ms) - started))
  if [ -n "${stop_at:-}" ]; then
    sleep "$stop_at"
    kill -STOP "$demo_pid"
    sleep 5
    kill -CONT "$demo_pid"
    sleep "$(echo "$length - $stop_at - 5" | bc)"
  else
    sleep "$length"
  fi
  local escape
  escape=$(now_ms)
  xdotool key --window "$window" Escape
  # A press whose release could not be sent (the window closed at the press) would stay down
  # in the server and end the next run's demo at once: release it.
  xdotool keyup Escape 2>/dev/null
  wait "$demo_pid"
  status=$?
  escape_ms=$(($(now_ms) - escape))
  if [ -n "${device_pid:-}" ]; then
    kill "$device_pid"
    wait "$device_pid" 2>/dev/null
    device_pid=
  fi
}

# How long the program took to end after its last frame, from the probe's log.
ended() {
  awk '/^s / {s = $2} /^e / {e = $2} END {if (s && e) printf "ended %.1f ms after its last swap\n", (e - s) / 1e6}' "$work/log"
}

report() {
  "$here/sync_report" "$run_dir/data/lumatide.mp3" "$work/recording" "$work/log" "$@"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg); busy loops: ${BUSY:-0}"
case "$case_name" in
  run | slow | fast)
    ppm=0
    [ "$case_name" = slow ] && ppm=-10000
    [ "$case_name" = fast ] && ppm=10000
    play "${seconds:-90}" --rate-ppm "$ppm"
    echo "window after ${window_ms} ms; Escape ended it in ${escape_ms} ms, status $status"
    report
    ;;
  start)
    for run in $(seq "${RUNS:-20}"); do
      play 3
      echo "run $run: $(report | grep '^start:') (window ${window_ms} ms, status $status)"
    done
    ;;
  stop)
    stop_at=5 play "${seconds:-12}"
    echo "stopped 5 s at 5 s; Escape ended it in ${escape_ms} ms, status $status"
    # The stop in demo seconds: from the swaps' log, the longest gap between two clock readings.
    read -r from to < <(awk '/^origin/ {o = $2} /^c/ {if (p && $2 - p > g) {g = $2 - p; a = p; b = $2}; p = $2}
      END {printf "%.3f %.3f\n", (a - o) / 1e9, (b - o) / 1e9}' "$work/log")
    report "$from" "$to"
    ;;
  stall)
    play "${seconds:-12}" --stall-at 5.2 --stall-for 5
    echo "device stalled 5 s; Escape ended it in ${escape_ms} ms, status $status"
    origin=$(awk '/^origin/ {print $2}' "$work/log")
    start=$(head -n 1 "$work/recording" | cut -d' ' -f1)
    from=$(echo "($start - $origin) / 1000000000 + 5.2" | bc -l)
    report "$from" "$(echo "$from + 5" | bc -l)"
    ;;
  stopped_reader)
    play "${seconds:-6}" --stop-after-bytes 102400
    echo "device stopped after 100 KB: window after ${window_ms} ms; Escape ended it in ${escape_ms} ms, status $status"
    report
    ;;
  unopenable)
    no_device=1 play "${seconds:-4}"
    echo "FIFO without a reader: window after ${window_ms} ms; Escape ended it in ${escape_ms} ms, status $status"
    ended
    ;;
  unanswering)
    "$here/silent_server" "$work/pulse.sock" &
    server_pid=$!
    sleep 0.3
    PULSE_SERVER=unix:$work/pulse.sock no_device=1 driver=pulseaudio play "${seconds:-4}"
    echo "sound server that never answers: window after ${window_ms} ms; Escape ended it in ${escape_ms} ms, status $status"
    ended
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
if [ -s "$work/err" ]; then echo "standard error:"; head -n 5 "$work/err"; fi
if [ -s "$work/out" ]; then echo "standard output:"; head -n 5 "$work/out"; fi
