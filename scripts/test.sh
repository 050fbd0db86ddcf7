#!/usr/bin/env bash
# Builds everything and runs every test headless (rendering through EGL, the program under Xvfb).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMATIDE_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build"
unset DISPLAY
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900 "$@"
