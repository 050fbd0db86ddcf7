#!/usr/bin/env bash
# Builds everything and plays the demo from its run directory (full screen; -w for a window).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMATIDE_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display (DISPLAY is not set): the demo needs a window to play in."
  echo "To see it without a display, render frames headless, for example:"
  echo "  $build/run/lumatide_render --sheet 0 54.5 32 --out sheet.png"
  exit 1
fi
cd "$build/run"
exec ./lumatide "$@"
