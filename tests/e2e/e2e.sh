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
wm_pid=""
cleanup() {
  [ -n "${device_pid:-}" ] && kill "$device_pid" 2>/dev/null
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null
  [ -n "${demo_pid:-}" ] && kill -9 "$demo_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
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
    # The window shows the picture: the smoke of the first scene lights its middle.
    import -window "$window" "$work/window.ppm" || fail "no screenshot of the window"
    middle=$(convert "$work/window.ppm" -gravity center -crop 320x240+0+0 -format '%[fx:mean]' info:)
    awk -v mean="$middle" 'BEGIN { exit !(mean > 0.02) }' || fail "the middle of the window is dark: $middle"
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
  fullscreen_pillarbox)
    # The default run, full screen, on a 1920x1080 screen with a window manager: the window
    # covers the screen and the 4:3 picture is scaled to 1440x1080 in the middle, with black
    # bars of 240 columns on each side. The clock runs 10 times faster so that the screenshots
    # (of the root window, as the screen shows it) fall in scenes with picture up to the edges.
    start_xvfb 1920x1080x24
    openbox >"$work/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
    screen=$(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [ "$screen" = 1920x1080 ] || fail "the screen is $screen"
    SDL_AUDIODRIVER=dummy start_demo "$work/run" faketime -f '+0 x10' ./lumatide
    window=$(timeout 60 xdotool search --sync --onlyvisible --class lumatide 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "no window of the program"
    geometry=$(xdotool getwindowgeometry "$window" | tr -d '\n')
    [[ "$geometry" == *"Position: 0,0"*"Geometry: 1920x1080"* ]] || fail "window: $geometry"
    # The first scene (5.5 s here) is dark at its edges; the run ends after 37.6 s.
    sleep 4
    for shot in $(seq 8); do
      sleep 1.5
      kill -0 "$demo_pid" 2>/dev/null || fail "the program ended before screenshot $shot"
      import -window root "$work/root_$shot.ppm" || fail "no screenshot"
    done
    edges_shown=0
    for shot in $(seq 8); do
      [ "$(identify -format '%wx%h' "$work/root_$shot.ppm")" = 1920x1080 ] || fail "screenshot size"
      # The bars: the largest channel value of every pixel in them is 0.
      for bar in 240x1080+0+0 240x1080+1680+0; do
        peak=$(convert "$work/root_$shot.ppm" -crop "$bar" -format '%[fx:maxima]' info:)
        [ "$peak" = 0 ] || fail "screenshot $shot: the bar $bar is not black (peak $peak)"
      done
      # The picture reaches the edges of its 1440 columns in most scenes.
      left=$(convert "$work/root_$shot.ppm" -crop 8x1080+240+0 -format '%[fx:mean > 0.05]' info:)
      right=$(convert "$work/root_$shot.ppm" -crop 8x1080+1672+0 -format '%[fx:mean > 0.05]' info:)
      [ "$left$right" = 11 ] && edges_shown=$((edges_shown + 1))
    done
    [ -n "${LUMATIDE_E2E_KEEP:-}" ] && cp "$work"/root_*.ppm "$LUMATIDE_E2E_KEEP/"
    ((edges_shown >= 2)) || fail "the picture reached the edges of its 4:3 area in $edges_shown screenshots"
    xdotool key --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    no_gl_error_names
    ;;
  shared_context_lists)
    # The start-up compiles the mesh lists on threads with contexts sharing the window's: they
    # draw the same pixels as the lists compiled on the window's own context.
    start_xvfb
    "$tools/shared_lists_check" "$work/run/data" >"$work/out" 2>"$work/err" ||
      fail "the lists differ: $(cat "$work/out")"
    # One line per mesh list, as the program's list of them has it; every one the same.
    lists=$(grep -c '^list ' "$work/out")
    [ "$lists" -gt 0 ] && [ "$(grep -c ' 0 different$' "$work/out")" -eq "$lists" ] ||
      fail "not every list checked: $(cat "$work/out")"
    cat "$work/out"
    ;;
  music_in_step)
    # On a stand-in sound device (a FIFO that SDL's disk driver writes into, drained in real
    # time, tools in bench/sync) with the real soundtrack: the music's first sample is heard
    # within 5 ms of demo 0, and after the whole process is stopped for a second the music is
    # back with the picture (within a frame at the frame's clock reading) in under half a second.
    sync=${LUMATIDE_SYNC_TOOLS:?}
    rm "$work/run/data/lumatide.mp3"
    ln -s "$run_dir/data/lumatide.mp3" "$work/run/data/lumatide.mp3"
    start_xvfb
    mkfifo "$work/fifo"
    "$sync/sync_device" "$work/fifo" "$work/recording" &
    device_pid=$!
    sleep 0.2
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/fifo LUMATIDE_SYNC_LOG=$work/log \
      LD_PRELOAD=$sync/libsync_probe.so start_demo "$work/run" ./lumatide -w
    find_window
    sleep 1.5
    kill -STOP "$demo_pid"
    sleep 1
    kill -CONT "$demo_pid"
    sleep 1.5
    xdotool key --window "$window" Escape
    wait_demo 20
    kill "$device_pid"
    wait "$device_pid"
    device_pid=
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    # The stop: the longest gap between two of the program's clock readings, in demo seconds.
    read -r from to < <(awk '/^origin/ {o = $2} /^c/ {if (p && $2 - p > g) {g = $2 - p; a = p; b = $2}; p = $2}
      END {printf "%.3f %.3f\n", (a - o) / 1e9, (b - o) / 1e9}' "$work/log")
    "$sync/sync_report" "$work/run/data/lumatide.mp3" "$work/recording" "$work/log" "$from" "$to" \
      >"$work/report" || fail "no report: $(cat "$work/report")"
    cat "$work/report"
    start=$(sed -n 's/^start: sample 0 heard \([-+0-9.]*\) ms.*/\1/p' "$work/report")
    [ -n "$start" ] || fail "the music's first sample was not heard"
    awk -v s="$start" 'BEGIN { exit !(s >= -5 && s <= 5) }' || fail "sample 0 heard ${start} ms from demo 0"
    back=$(sed -n 's/^back within one frame \([0-9.]*\) s after.*/\1/p' "$work/report")
    [ -n "$back" ] || fail "the music did not come back with the picture after the stop"
    awk -v b="$back" 'BEGIN { exit !(b < 0.5) }' || fail "back with the picture only ${back} s after the stop"
    ;;
  sound_output_faults)
    # Outputs that would hold the program (tools in bench/sync): a FIFO nobody reads (SDL's disk
    # driver would wait in its open for ever), a device that stops taking samples after 100 KB
    # (SDL's thread would wait in its write, and SDL_Quit for that thread, for ever), a sound
    # server that accepts and never answers (the window would wait 30 s). Each time the window
    # opens (within a second when the machine is quiet: docs/reliability.md; bounded here at 5 s,
    # as the other tests run beside it), the demo plays on, Escape ends it at once (bounded at
    # 3 s) with status 0, and nothing is printed.
    sync=${LUMATIDE_SYNC_TOOLS:?}
    "$sync/silent_server" "$work/pulse.sock" &
    server_pid=$!
    for fault in unread_fifo stopped_device silent_server; do
      # A display of its own each time: the Escape sent to the last demo's window, which closed
      # at the press, can stay down in the server (its release found no window) and would end
      # the next demo at once.
      [ -n "$xvfb_pid" ] && kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null
      start_xvfb
      rm -f "$work/fifo"
      mkfifo "$work/fifo"
      device_pid=
      if [ "$fault" = stopped_device ]; then
        "$sync/sync_device" "$work/fifo" /dev/null --stop-after-bytes 102400 &
        device_pid=$!
        sleep 0.2
      fi
      started=$(date +%s%N)
      if [ "$fault" = silent_server ]; then
        SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:$work/pulse.sock start_demo "$work/run" ./lumatide -w
      else
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/fifo start_demo "$work/run" ./lumatide -w
      fi
      find_window
      opened_ms=$((($(date +%s%N) - started) / 1000000))
      ((opened_ms < 5000)) || fail "$fault: the window opened after $opened_ms ms"
      sleep 2
      if ! kill -0 "$demo_pid" 2>/dev/null; then
        wait "$demo_pid"
        fail "$fault: the demo did not play on (status $?, window $window: $(xdotool search --name '^lumatide$' 2>&1 | tr '\n' ' '))"
      fi
      pressed=$(date +%s%N)
      xdotool key --window "$window" Escape
      wait_demo 10
      ended_ms=$((($(date +%s%N) - pressed) / 1000000))
      [ -n "$device_pid" ] && kill "$device_pid"
      device_pid=
      [ "$status" -eq 0 ] || fail "$fault: status $status after Escape"
      ((ended_ms < 3000)) || fail "$fault: Escape ended the demo after $ended_ms ms"
      [ -s "$work/err" ] && fail "$fault: printed $(head -c 300 "$work/err")"
      [ -s "$work/out" ] && fail "$fault: printed $(head -c 300 "$work/out")"
      echo "$fault: window after $opened_ms ms, Escape ended it in $ended_ms ms"
    done
    kill "$server_pid"
    server_pid=
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
