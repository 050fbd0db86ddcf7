#!/usr/bin/env bash
# End-to-end cases for the real program under Xvfb:  e2e.sh CASE RUN_DIR TOOLS_DIR
# Each case builds a fixture run directory (the program, the sound library, the generated
# textures and a short tone MP3 made with LAME), runs the program and checks what it did.
set -uo pipefail
case_name=$1
run_dir=$2
tools=$3
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work"/out "$work"/err; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"

make_fixture() {
  mkdir -p "$work/run/data"
  ln -s "$run_dir/lumatide" "$work/run/lumatide"
  ln -s "$run_dir/libfmod-3.74.1.so" "$work/run/libfmod-3.74.1.so"
  for f in "$run_dir"/data/*.jpg; do [ -e "$f" ] && ln -s "$f" "$work/run/data/"; done
  "$tools/make_tone_mp3" "$work/run/data/lumatide.mp3" 4 || fail "cannot make the MP3 fixture"
}

make_fixture
case "$case_name" in
  window_escape_close)
    start_xvfb
    start_demo "$work/run" ./lumatide -w
    find_window
    geometry=$(xdotool getwindowgeometry "$window" | grep Geometry)
    [[ "$geometry" == *640x480* ]] || fail "window geometry is $geometry, not 640x480"
    sleep 1
    # A close request from the window manager is ignored.
    "$tools/send_close_request" "$window"
    sleep 1.5
    kill -0 "$demo_pid" 2>/dev/null || fail "the close request ended the program"
    # Escape ends it with status 0.
    xdotool key --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    no_gl_error_names
    ;;
  escape_with_queued_events)
    start_xvfb
    start_demo "$work/run" ./lumatide -w
    find_window
    sleep 1
    # A flood of key and mouse events with the Escape press in the middle of it.
    for _ in $(seq 5); do xdotool mousemove --window "$window" 100 100 mousemove 300 200; done
    xdotool key --window "$window" a b c space Escape x y z
    wait_demo 20
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    ;;
  missing_soundtrack)
    rm "$work/run/data/lumatide.mp3"
    start_xvfb
    start_demo "$work/run" ./lumatide -w
    wait_demo 20
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    grep -qx 'could not open mp3' "$work/out" || fail "no 'could not open mp3' message"
    if xdotool search --name '^lumatide$' >/dev/null 2>&1; then fail "a window was opened"; fi
    ;;
  missing_sound_library)
    rm "$work/run/libfmod-3.74.1.so"
    start_xvfb
    start_demo "$work/run" ./lumatide -w
    wait_demo 20
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    grep -qx 'could not open mp3' "$work/out" || fail "no 'could not open mp3' message"
    ;;
  no_display)
    unset DISPLAY
    start_demo "$work/run" ./lumatide -w
    wait_demo 20
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    [ -s "$work/err" ] || fail "no message on standard error"
    ;;
  whole_timeline_accelerated)
    # No sound device and the clock 20 times faster: the whole timeline plays to its end.
    start_xvfb
    runs=${LUMATIDE_E2E_RUNS:-1}
    for run in $(seq "$runs"); do
      SDL_AUDIODRIVER=none start_demo "$work/run" faketime -f '+0 x20' ./lumatide -w
      wait_demo 120
      [ "$status" -eq 0 ] || fail "run $run: status $status at the end of the timeline"
      no_gl_error_names
    done
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
