#!/bin/bash
# Frame times of the demo in its real window over one whole run (about 6.5 minutes), beside the
# ceiling frame of the same window (clear and swap) timed before and after the run:
#   bench/window_frames/window_frames.sh BUILD_DIR
# Starts its own Xvfb when DISPLAY is not set. LP_NUM_THREADS is passed on (8 when unset).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$build/bench/window_frames
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
  xvfb=$!
  read -r -t 30 -u "$fd" number || { echo "window_frames: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$number
fi
export LP_NUM_THREADS=${LP_NUM_THREADS:-8}
load() { cut -d' ' -f1-3 /proc/loadavg; }
before=$("$here/window_ceiling")
echo "load before the run: $(load); ceiling (clear and swap) ${before} ms"
(cd "$build/run" && LUMATIDE_SWAP_LOG=$work/swaps LD_PRELOAD=$here/libswap_log.so ./lumatide -w \
  >/dev/null 2>&1)
after=$("$here/window_ceiling")
echo "load after the run: $(load); ceiling ${after} ms; LP_NUM_THREADS=$LP_NUM_THREADS"
"$here/window_frames_report" "$work/swaps" "$(echo "$before $after" | awk '{print ($1 + $2) / 2}')"
