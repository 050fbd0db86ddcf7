# Shell helpers for the tests that run the real program under Xvfb. Sourced; the caller defines
# `work` (a scratch directory) and `fail MESSAGE` (prints and exits non-zero).

# Starts Xvfb on a free display number and exports DISPLAY; xvfb_pid names it for clean-up.
# $1 is the screen (default 1024x768x24). -noreset: by default the server resets when its last
# client leaves, and a client connecting during that reset can fail to connect: a run started
# just after an earlier one ended would find no display. -r: no key repeat, so that a key left
# down by one run (see wait_demo) is never repeated into the next run's window.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 7 -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset -r 7>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
  # The number is written once the server listens; a client is let in only when it answers.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY does not answer: $(tail -n 3 "$work/xvfb.log")"
}

# Starts the program from run directory $1 in the background (the rest is the command line);
# its output goes to $work/out and $work/err, its pid to demo_pid.
start_demo() {
  local dir=$1
  shift
  (cd "$dir" && exec "$@" >"$work/out" 2>"$work/err") &
  demo_pid=$!
}

# Waits up to $1 seconds for the program to end and sets status; kills it and fails after that.
# Then releases Escape in the X server: `xdotool key --window W Escape` sends the press through
# XTEST while W has the focus, but the release, should the program have closed W in between
# (it ends one frame after the press, and xdotool may be kept waiting on a loaded machine), as
# an event sent to the closed window, which leaves the key down in the server. Repeated, that
# press ended the next run a moment after its window opened, with status 0.
wait_demo() {
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      status=$?
      demo_pid=""
      [ -n "${DISPLAY:-}" ] && xdotool keyup Escape >/dev/null 2>&1
      return 0
    fi
    sleep 0.1
  done
  kill -9 "$demo_pid" 2>/dev/null
  fail "the program did not end within $1 s"
}

# Sets window to the program's window (captioned "lumatide"), waiting up to 30 s for it to
# open. Each search is tried afresh: one that meets a window being destroyed meanwhile (an
# earlier run's) ends with an X error and no answer, which must not end the wait. A program
# (demo_pid) that ends first fails at once with its status.
find_window() {
  window=
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(xdotool search --name '^lumatide$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    if [ -n "${demo_pid:-}" ] && ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      local ended=$?
      demo_pid=""
      fail "the program ended (status $ended) before its window opened"
    fi
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window captioned lumatide"
}

no_gl_error_names() {
  if grep -E 'GL_[A-Z_]+|UNKNOWN' "$work/out"; then fail "a GL error name was printed"; fi
}
