#!/usr/bin/env bash
# Renders the demo headless at a fixed frame rate into a video file with the soundtrack.
# Usage: scripts/video.sh [out.mp4] [renderer options, e.g. --fps 30 --from 10 --to 20s]
# Installs ffmpeg first if it is missing, builds the renderer and the data it needs, then runs
# lumatide_render --video. LUMATIDE_BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMATIDE_BUILD_DIR:-$root/build}
out=${1:-lumatide.mp4}
[ $# -gt 0 ] && shift

if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "installing ffmpeg"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ffmpeg
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ffmpeg
  else
    echo "ffmpeg is missing. Install it as root, then run this again:"
    echo "  apt-get install -y ffmpeg"
    exit 1
  fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target lumatide_render textures soundtrack >/dev/null
exec "$build/run/lumatide_render" --video --out "$out" "$@"
