#!/usr/bin/env bash
# Renders what an art director judges the demo's pictures from, at 60 frames a second, into one
# folder: the whole timeline as one contact sheet, one contact sheet per row of the timeline
# (16 frames each), and three full-size close-ups per row at chosen moments.
# Usage: scripts/art-sheets.sh [OUT_DIR] [BUILD_DIR]   (default build/art-sheets, build)
# Needs a built tree (scripts/setup.sh). About one to two minutes on 8 cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build/art-sheets}
build=${2:-$root/build}
render=$build/run/lumatide_render
[ -x "$render" ] || { echo "art-sheets: no $render; build first (scripts/setup.sh)" >&2; exit 1; }
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
mkdir -p "$out/rows" "$out/close"

# Row, its demo_time range, and the moments of its close-ups.
rows=(
  "01-smoke_sphere        0     8     1.30 3.32 5.90"
  "02-cube_shell          8     10    8.60 9.40 9.95"
  "03-frame_tunnel        10    11.5  10.20 10.70 11.30"
  "04-fog_lattice         11.5  14    11.90 12.50 13.60"
  "05-spiked_mesh         14    16    14.40 15.00 15.70"
  "06-icosahedron_mirror  16    18    16.30 17.00 17.60"
  "07-depth_warp_approach 18    20    18.20 19.00 19.70"
  "08-exploding_mesh      20    22    20.30 20.90 21.60"
  "09-greetings           22    32    22.10 25.00 28.65"
  "10-greetings+glow_tumble 32  34    32.50 33.00 33.70"
  "11-glow_tumble         34    36    34.30 35.00 35.70"
  "12-wobble_backdrop     36    38    36.20 37.00 37.60"
  "13-tube                38    40    38.30 39.00 39.50"
  "14-frame_corridor      40    42    40.50 41.00 41.50"
  "15-needle_swarm        42    43.5  42.40 42.80 43.10"
  "16-jelly_blob          43.5  48    44.20 45.70 47.40"
  "17-cube_swarm          48    50    48.30 49.00 49.70"
  "18-zoom_glow           50    52    50.20 51.00 51.60"
  "19-wave_glow           52    54.5  52.70 53.20 53.80"
)

"$render" --sheet 0 54.5 64 --fps 60 --jobs "$jobs" --quiet --out "$out/timeline.png"
for row in "${rows[@]}"; do
  read -r name from to a b c <<<"$row"
  "$render" --sheet "$from" "$to" 16 --fps 60 --jobs "$jobs" --quiet --out "$out/rows/$name.png"
  for at in $a $b $c; do
    "$render" --at "$at" --fps 60 --quiet --out "$out/close/$name-$at.png" &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  done
done
wait
echo "art-sheets: $(find "$out" -name '*.png' | wc -l) pictures in $out"
