#!/usr/bin/env bash
# The real program's start-up and first seconds under valgrind memcheck, under Xvfb:
#   valgrind_startup.sh RUN_DIR E2E_TOOLS_DIR SUPPRESSIONS LOG
# Escape is pressed a minute after the window opens (start-up under valgrind takes most of
# that; the Escape press is kept queued until the frame loop runs, which then draws one more
# frame). Passes when the program ends with status 0 and memcheck found no error outside the
# suppressions; the last line of output is memcheck's error summary.
set -uo pipefail
run_dir=$1
e2e_tools=$2
suppressions=$3
log=$4
work=$(mktemp -d)
xvfb_pid=""
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill -9 "$demo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir -p "$work/run/data"
ln -s "$run_dir/lumatide" "$work/run/lumatide"
ln -s "$run_dir/libfmod-3.74.1.so" "$work/run/libfmod-3.74.1.so"
for f in "$run_dir"/data/*.jpg; do ln -s "$f" "$work/run/data/"; done
"$e2e_tools/make_tone_mp3" "$work/run/data/lumatide.mp3" 120 || fail "cannot make the tone MP3"

source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
start_xvfb

(cd "$work/run" && SDL_AUDIODRIVER=dummy exec valgrind --tool=memcheck --error-exitcode=42 \
  --num-callers=40 --suppressions="$suppressions" --gen-suppressions=all --log-file="$log" \
  ./lumatide -w >"$work/out" 2>"$work/err") &
demo_pid=$!
window=$(timeout 300 xdotool search --sync --name '^lumatide$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window captioned lumatide within 300 s"
sleep 60
kill -0 "$demo_pid" 2>/dev/null || { wait "$demo_pid"; fail "the program ended by itself ($?)"; }
xdotool key --window "$window" Escape
for _ in $(seq 3000); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$demo_pid" 2>/dev/null && fail "the program did not end within 300 s of Escape"
wait "$demo_pid"
status=$?
demo_pid=""
summary=$(grep -E "^==$(head -n 5 "$log" | grep -oE '^==[0-9]+' | head -n 1 | tr -d =)== ERROR SUMMARY" "$log")
[ "$status" -eq 42 ] && fail "memcheck found errors: $summary"
[ "$status" -eq 0 ] || fail "status $status: $(tail -n 5 "$work/err")"
echo "$summary" | sed 's/^==[0-9]*== //'
