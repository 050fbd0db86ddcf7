#!/usr/bin/env bash
# The long checks, after the main tests:
#   1. the headless renderer through the whole timeline at 60 frames per second, built with
#      AddressSanitizer and UndefinedBehaviorSanitizer, with the NaN check in front of OpenGL;
#      then single frames against one whole capture at 60 frames per second;
#   2. the real program's start-up and first seconds under valgrind memcheck;
#   3. the whole real run under Xvfb with an accelerated clock, 10 times in a row;
#   4. the whole run of 1 at 60 fps drawn again with the full call sequence instead of the
#      drawing shortcuts: every frame's checksum the same;
#   5. the real program's start-up (good, and ended by an undecodable texture, a missing
#      soundtrack or no display) built with ThreadSanitizer.
# Runs 3 and 4 go on beside run 1 (3 follows the wall clock, not the frame count). The texture
# cases of tests/reliability also run through the sanitizer build.
#   LUMATIDE_BUILD_DIR       the normal build (default build/; built here if need be)
#   LUMATIDE_ASAN_BUILD_DIR  the sanitizer build (default build-asan/)
#   LUMATIDE_TSAN_BUILD_DIR  the thread sanitizer build (default build-tsan/)
# Ends with "N passed, M failed"; the status is 0 only when every check passed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMATIDE_BUILD_DIR:-$root/build}
asan_build=${LUMATIDE_ASAN_BUILD_DIR:-$root/build-asan}
tsan_build=${LUMATIDE_TSAN_BUILD_DIR:-$root/build-tsan}
mkdir -p "$build" "$asan_build" "$tsan_build"
build=$(cd "$build" && pwd)
asan_build=$(cd "$asan_build" && pwd)
tsan_build=$(cd "$tsan_build" && pwd)
jobs=$(nproc)
logs=$build/test-long
rm -rf "$logs"
mkdir -p "$logs"
passed=0
failed=0
unset DISPLAY

pass() {
  echo "PASS: $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $1"
  shift
  for f in "$@"; do [ -s "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }; done
  failed=$((failed + 1))
}
elapsed() { echo "$(($(date +%s) - start_time)) s"; }
start_time=$(date +%s)

echo "== building $build and $asan_build"
cmake -S "$root" -B "$build" >"$logs/configure.log" 2>&1 &&
  cmake --build "$build" -j"$jobs" --target lumatide lumatide_render fsound textures soundtrack \
    make_tone_mp3 send_close_request reliability_fixtures replay_test \
    >"$logs/build.log" 2>&1 ||
  { fail "normal build" "$logs/configure.log" "$logs/build.log"; exit 1; }
cmake -S "$root" -B "$asan_build" -DLUMATIDE_SANITIZE=ON >"$logs/asan-configure.log" 2>&1 &&
  cmake --build "$asan_build" -j"$jobs" --target lumatide_render gl_finite_check fsound \
    assets_textures_test fsound_component_test \
    >"$logs/asan-build.log" 2>&1 ||
  { fail "sanitizer build" "$logs/asan-configure.log" "$logs/asan-build.log"; exit 1; }
cmake -S "$root" -B "$tsan_build" -DLUMATIDE_TSAN=ON >"$logs/tsan-configure.log" 2>&1 &&
  cmake --build "$tsan_build" -j"$jobs" --target lumatide fsound >"$logs/tsan-build.log" 2>&1 ||
  { fail "thread sanitizer build" "$logs/tsan-configure.log" "$logs/tsan-build.log"; exit 1; }
echo "built after $(elapsed)"

# 3 in the background: the accelerated whole runs (each about 20 s of wall time).
echo "== 10 accelerated whole runs under Xvfb (in the background)"
LUMATIDE_E2E_RUNS=10 "$root/tests/e2e/e2e.sh" whole_timeline_accelerated "$build/run" \
  "$build/tests/e2e" >"$logs/accelerated.log" 2>&1 &
accelerated_pid=$!

# 4 in the background: the whole run at 60 fps with the full call sequence, as checksums of
# every frame, for the comparison with 1d's whole run (drawn with the drawing shortcuts).
echo "== whole run at 60 fps with the full call sequence (in the background)"
LUMATIDE_FULL_CALLS=1 "$build/run/lumatide_render" --quiet --jobs 1 --fps 60 --checksums \
  --frames 0 54.5 --out "$logs/whole-60-full-calls.txt" >"$logs/whole-60-full-calls.log" 2>&1 &
full_calls_pid=$!

# 1. Sanitizers and the NaN check in one continuous run at 60 frames per second. Leaks and
# reports inside Mesa's driver are suppressed by library name only (reliability/*.supp).
echo "== whole timeline at 60 fps under ASan + UBSan with the NaN check"
libasan=$(gcc -print-file-name=libasan.so)
supp=$root/tests/reliability
LD_PRELOAD="$libasan $asan_build/tests/reliability/gl_finite_check.so" \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=23" \
  LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$asan_build/run/lumatide_render" --quiet --data "$build/run/data" --fps 60 --full-history \
  --sheet 0 54.5 16 --out "$logs/asan-sheet.png" >"$logs/asan.out" 2>"$logs/asan.err"
status=$?
if [ "$status" -ne 0 ]; then
  fail "sanitizer run: status $status" "$logs/asan.err"
elif grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: ' "$logs/asan.err"; then
  fail "sanitizer run: a report" "$logs/asan.err"
else
  pass "sanitizer run: whole timeline, no report ($(elapsed))"
fi
if grep -qE '^gl_finite_check: [1-9][0-9]* calls checked, 0 non-finite$' "$logs/asan.err"; then
  pass "NaN check: $(grep -E '^gl_finite_check: ' "$logs/asan.err" | tail -n 1 | cut -d' ' -f2-)"
else
  fail "NaN check: non-finite values reached OpenGL (or the check did not run)" "$logs/asan.err"
fi

# 1b. The damaged and odd texture files, and each texture missing, through the sanitizer build:
# any report changes the renderer's status (23 for ASan and LSan, an abort for UBSan), which
# the cases check.
echo "== texture cases through the sanitizer build"
for case in texture_variants texture_budget outside_jpeg textures_missing_each; do
  if LUMATIDE_RENDER="$asan_build/run/lumatide_render" \
    ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=23" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$root/tests/reliability/reliability.sh" "$case" "$build/run" "$build/tests/reliability" \
    "$build/tests/e2e" >"$logs/asan-$case.log" 2>&1 &&
    grep -qx "PASS: $case" "$logs/asan-$case.log"; then
    pass "sanitizer build, $case ($(elapsed))"
  else
    fail "sanitizer build, $case" "$logs/asan-$case.log"
  fi
done

# 1c. The JPEG reader's and the sound component's own bad-file cases, built with the sanitizers.
echo "== JPEG reader and sound component bad-file tests through the sanitizer build"
if ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
  ctest --test-dir "$asan_build" -j"$jobs" --output-on-failure \
  -R 'JpegReader|TextureUpload|TextureSet|BadFileTest|Damage|StreamOpen|GoodFileTest|TrailingZeros' \
  >"$logs/asan-unit.log" 2>&1; then
  pass "sanitizer build, $(grep -E 'tests passed' "$logs/asan-unit.log") ($(elapsed))"
else
  fail "sanitizer build, JPEG reader and sound component tests" "$logs/asan-unit.log"
fi

# 1d. Single frames against the whole run at 60 frames per second: the checksums of every frame
# of one continuous capture in one process, then the cases of the replay test (every row's
# first, second and last frames, the stretches that carry state) against them, in 4 shards.
echo "== single frames against the whole run at 60 fps"
if "$build/run/lumatide_render" --quiet --jobs 1 --fps 60 --checksums --frames 0 54.5 \
  --out "$logs/whole-60.txt" >"$logs/whole-60.log" 2>&1; then
  shard_pids=()
  for shard in 0 1 2 3; do
    (cd "$logs" && LUMATIDE_RUN_DIR="$build/run" LUMATIDE_REPLAY_CAPTURE="$logs/whole-60.txt" \
      LUMATIDE_REPLAY_FPS=60 GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=$shard \
      "$build/tests/replay/replay_test" >"$logs/replay-60-$shard.log" 2>&1) &
    shard_pids+=($!)
  done
  replay_ok=1
  for pid in "${shard_pids[@]}"; do wait "$pid" || replay_ok=0; done
  if [ "$replay_ok" -eq 1 ]; then
    pass "single frames at 60 fps: $(cat "$logs"/replay-60-*.log | grep -c '^\[       OK \]') cases equal the whole run ($(elapsed))"
  else
    fail "single frames at 60 fps" "$logs"/replay-60-*.log
  fi
else
  fail "whole run at 60 fps" "$logs/whole-60.log"
fi

# 2. valgrind on the real program: start-up and the first seconds of the timeline.
echo "== start-up and first seconds under valgrind memcheck"
if "$root/tests/reliability/valgrind_startup.sh" "$build/run" "$build/tests/e2e" "$supp/valgrind.supp" \
  "$logs/valgrind.txt" >"$logs/valgrind.log" 2>&1; then
  pass "valgrind: $(tail -n 1 "$logs/valgrind.log") ($(elapsed))"
else
  fail "valgrind" "$logs/valgrind.log" "$logs/valgrind.txt"
fi

# 5. ThreadSanitizer on the real program's start-up: the decoding threads, the list threads with
# their shared contexts and the sound component's threads, to the first frames and Escape, and
# ended during start-up by an undecodable texture (first, middle, last of the table), a missing
# soundtrack and no display. A report changes the status (66) and standard error the case
# checks. Reports inside Mesa's driver are suppressed (tests/reliability/tsan.supp says why).
echo "== start-up under ThreadSanitizer"
if LUMATIDE_PROGRAM_DIR="$tsan_build/run" LUMATIDE_START_UP_EXIT_RUNS=2 \
  TSAN_OPTIONS="suppressions=$supp/tsan.supp" \
  "$root/tests/reliability/reliability.sh" start_up_exits "$build/run" "$build/tests/reliability" \
  "$build/tests/e2e" >"$logs/tsan-start-up.log" 2>&1 &&
  grep -qx "PASS: start_up_exits" "$logs/tsan-start-up.log"; then
  pass "thread sanitizer: start-up and its exits, no report ($(elapsed))"
else
  fail "thread sanitizer: start-up" "$logs/tsan-start-up.log"
fi

# 4. The drawing shortcuts leave every frame's bytes as the full call sequence draws them.
if wait "$full_calls_pid" && [ -s "$logs/whole-60.txt" ] &&
  cmp -s "$logs/whole-60.txt" "$logs/whole-60-full-calls.txt"; then
  pass "drawing shortcuts: all $(wc -l <"$logs/whole-60.txt") frames at 60 fps as the full call sequence draws them ($(elapsed))"
else
  diff "$logs/whole-60.txt" "$logs/whole-60-full-calls.txt" | head -n 20 >"$logs/shortcuts.diff"
  fail "drawing shortcuts: frames differ from the full call sequence (or a run failed)" \
    "$logs/shortcuts.diff" "$logs/whole-60-full-calls.log" "$logs/whole-60.log"
fi

wait "$accelerated_pid"
if grep -qx 'PASS: whole_timeline_accelerated' "$logs/accelerated.log"; then
  pass "10 accelerated whole runs: status 0, no GL error name ($(elapsed))"
else
  fail "accelerated whole runs" "$logs/accelerated.log"
fi

echo "long checks: $(elapsed), logs in $logs"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
