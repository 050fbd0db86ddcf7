#!/usr/bin/env bash
# Reliability cases:  reliability.sh CASE RUN_DIR TOOLS_DIR E2E_TOOLS_DIR
# RUN_DIR holds the program, the headless renderer, the sound component and data/; TOOLS_DIR
# this directory's build output (variant maker, stand-in components, NaN check); E2E_TOOLS_DIR
# the end-to-end helpers (tone MP3 maker). Each case builds fixture data directories under a
# scratch directory, runs the renderer or the real program under Xvfb, and checks status,
# messages and frames.
set -uo pipefail
case_name=$1
run_dir=$(cd "$2" && pwd)
tools=$(cd "$3" && pwd)
e2e_tools=$(cd "$4" && pwd)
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
  for f in "$work"/out "$work"/err; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"

# LUMATIDE_RENDER may name another build of the renderer (the sanitizer build, from the long
# checks); the textures still come from RUN_DIR.
render=${LUMATIDE_RENDER:-$run_dir/lumatide_render}
# The texture files without their .jpg, from the program's list of them (written by the build).
[ -s "$tools/texture_files.txt" ] || fail "no $tools/texture_files.txt (configure the build)"
mapfile -t textures < <(sed 's/\.jpg$//' "$tools/texture_files.txt")

# A data directory with links to every texture of the run directory.
texture_dir() {
  local name
  mkdir -p "$1"
  for name in "${textures[@]}"; do
    [ -e "$run_dir/data/$name.jpg" ] || fail "no $name.jpg in $run_dir/data (build the textures)"
    ln -s "$run_dir/data/$name.jpg" "$1/"
  done
}

# A run directory for the real program: the program, a sound component and data/ with the
# textures and a short tone as the soundtrack. LUMATIDE_PROGRAM_DIR may name another build's
# run directory for the program and the component (the thread sanitizer build, from the long
# checks).
program_dir() {
  local program_from=${LUMATIDE_PROGRAM_DIR:-$run_dir}
  mkdir -p "$1"
  ln -s "$program_from/lumatide" "$1/lumatide"
  ln -s "${2:-$program_from/libfmod-3.74.1.so}" "$1/libfmod-3.74.1.so"
  texture_dir "$1/data"
  "$e2e_tools/make_tone_mp3" "$1/data/lumatide.mp3" "${3:-4}" || fail "cannot make the tone MP3"
}

expect_running() {
  kill -0 "$demo_pid" 2>/dev/null || { wait "$demo_pid"; fail "the program ended ($?) $*"; }
}

# Status and messages of a renderer run: render DATA_DIR OUT.png ARGS...; sets status.
render() {
  local data=$1 out=$2
  shift 2
  timeout -s KILL 300 "$render" --quiet --data "$data" "$@" --out "$out" </dev/null >"$work/out" 2>"$work/err"
  status=$?
}

# A frame where "sidedude.jpg" fills the screen behind the exploding mesh.
variant_texture=sidedude
variant_time=20.3

# Renders the variant frame with $variant_texture.jpg replaced by file $1 (or absent when $1
# is empty) into $2; sets status.
render_with() {
  local data="$work/data_$(basename "$2" .png)"
  texture_dir "$data"
  rm "$data/$variant_texture.jpg"
  [ -n "$1" ] && cp "$1" "$data/$variant_texture.jpg"
  render "$data" "$2" --at "$variant_time"
}

# Waits up to 10 s for the window of an ended run to go (the next run looks for its own).
window_gone() {
  for _ in $(seq 100); do
    xdotool search --name '^lumatide$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window of an ended run is still there"
}

# Runs the program of run directory $1, whose sound library cannot be used ($2 names the case):
# "could not open mp3", status 1, no window, and the loader's reason matching $3 on standard
# error.
expect_library_refused() {
  start_demo "$1" ./lumatide -w
  wait_demo 30
  [ "$status" -eq 1 ] || fail "$2: status $status, not 1"
  [ "$(cat "$work/out")" = "could not open mp3" ] || fail "$2: output '$(cat "$work/out")'"
  grep -q "^cannot load the sound library: .*$3" "$work/err" ||
    fail "$2: standard error '$(cat "$work/err")' lacks '$3'"
  if xdotool search --name '^lumatide$' >/dev/null 2>&1; then fail "$2: a window was opened"; fi
}

expect_stderr() {
  grep -qF -- "$1" "$work/err" || fail "standard error lacks '$1'"
}

case "$case_name" in
  textures_missing_each)
    # Each file missing in turn: its message alone, and the whole timeline still drawn (a
    # quarter frame a second reaches every scene at least twice; --full-history draws every
    # frame before each frame of the sheet).
    for name in "${textures[@]}"; do
      data="$work/$name"
      texture_dir "$data"
      rm "$data/$name.jpg"
    done
    printf '%s\n' "${textures[@]}" |
      xargs -P "$(($(nproc) > 8 ? 8 : $(nproc)))" -I{} sh -c \
        '"$1" --quiet --data "$2/{}" --fps 0.25 --full-history --sheet 0 54.5 4 --out "$2/{}.png" \
           >"$2/{}.out" 2>"$2/{}.err"; echo $? >"$2/{}.status"' sh "$render" "$work"
    for name in "${textures[@]}"; do
      [ "$(cat "$work/$name.status")" -eq 0 ] || fail "$name.jpg missing: status $(cat "$work/$name.status"): $(tail -n 3 "$work/$name.err")"
      [ "$(cat "$work/$name.err")" = "can't open $name.jpg
$name.jpg: No such file or directory" ] ||
        fail "$name.jpg missing: standard error was '$(cat "$work/$name.err")'"
      [ -s "$work/$name.png" ] || fail "$name.jpg missing: no contact sheet"
    done
    ;;
  texture_variants)
    render_with "" "$work/missing.png"
    [ "$status" -eq 0 ] || fail "missing texture: status $status"
    render_with "$run_dir/data/$variant_texture.jpg" "$work/real.png"
    [ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "real texture: status $status"
    cmp -s "$work/missing.png" "$work/real.png" && fail "the texture does not show in the test frame"
    # kind, then what happens: shown (decoded and drawn), refused (a message naming the file,
    # then drawn as if missing) or fatal (libjpeg's message, a failure status).
    while read -r kind outcome message; do
      file="$work/$kind.jpg"
      if [ "$kind" = truncated ]; then
        "$tools/make_jpeg_variant" truncated "$file" "$run_dir/data/$variant_texture.jpg"
      else
        "$tools/make_jpeg_variant" "$kind" "$file"
      fi || fail "cannot make the $kind file"
      render_with "$file" "$work/$kind.png"
      case "$outcome" in
        shown)
          [ "$status" -eq 0 ] || fail "$kind: status $status"
          cmp -s "$work/missing.png" "$work/$kind.png" && fail "$kind: drawn as if missing"
          ;;
        refused)
          [ "$status" -eq 0 ] || fail "$kind: status $status"
          expect_stderr "$variant_texture.jpg"
          grep -q "can't open" "$work/err" && fail "$kind: reported as a file that cannot be opened"
          cmp -s "$work/missing.png" "$work/$kind.png" || fail "$kind: not drawn as a missing texture"
          ;;
        fatal)
          [ "$status" -eq 1 ] || fail "$kind: status $status, not libjpeg's failure status 1"
          [ -e "$work/$kind.png" ] && fail "$kind: a frame was written"
          ;;
      esac
      if [ "$message" = "-" ]; then
        [ -s "$work/err" ] && [ "$outcome" = shown ] && fail "$kind: unexpected message $(cat "$work/err")"
      else
        expect_stderr "$message"
      fi
      echo "$kind: $outcome, status $status, stderr: $(head -c 200 "$work/err")"
    done <<'TABLE'
grey        shown   -
progressive shown   -
odd_width   shown   -
npot        shown   -
truncated   shown   Premature end of JPEG file
cmyk        refused -
huge        refused -
huge_progressive refused decoding it takes 448 MiB, more than the 247 MiB left of the 256 MiB for all textures, not loaded
rescanned   refused sidedude.jpg: more than 32 scans, not loaded
random      fatal   Not a JPEG file
empty       fatal   Empty input file
TABLE
    # Not a regular file: a FIFO (opening it would block for ever) and a directory (libjpeg
    # would read it as an empty file) cannot be opened as texture files: the message of a
    # missing file and the reason, drawn as missing, status 0.
    for kind in fifo directory; do
      data="$work/data_$kind"
      texture_dir "$data"
      rm "$data/$variant_texture.jpg"
      if [ "$kind" = fifo ]; then mkfifo "$data/$variant_texture.jpg"; else mkdir "$data/$variant_texture.jpg"; fi
      render "$data" "$work/$kind.png" --at "$variant_time"
      [ "$status" -eq 0 ] || fail "$kind: status $status"
      [ "$(cat "$work/err")" = "can't open $variant_texture.jpg
$variant_texture.jpg: not a regular file" ] || fail "$kind: standard error '$(cat "$work/err")'"
      cmp -s "$work/missing.png" "$work/$kind.png" || fail "$kind: not drawn as a missing texture"
      echo "$kind: can't open, status $status"
    done
    ;;
  texture_messages_in_order)
    # The files are decoded on several threads, but what they say comes out in table order and
    # an undecodable file ends the process at its place: file 3 missing, 10 not RGB, 20 not a
    # JPEG, 25 missing. Nothing is said of file 25, and the same holds run after run.
    data="$work/data"
    texture_dir "$data"
    rm "$data/red3envi.jpg" "$data/watenvi.jpg" "$data/text1.jpg" "$data/kukka_3d.jpg"
    "$tools/make_jpeg_variant" cmyk "$data/watenvi.jpg" || fail "cannot make the CMYK file"
    "$tools/make_jpeg_variant" random "$data/text1.jpg" || fail "cannot make the random file"
    expected="can't open red3envi.jpg
red3envi.jpg: No such file or directory
watenvi.jpg: only greyscale and RGB images are supported, not loaded
Not a JPEG file: starts with 0x05 0x04"
    for run in $(seq 5); do
      render "$data" "$work/order.png" --at 1
      [ "$status" -eq 1 ] || fail "run $run: status $status, not libjpeg's 1"
      [ "$(cat "$work/err")" = "$expected" ] || fail "run $run: standard error was '$(cat "$work/err")'"
    done
    ;;
  start_up_exits)
    # An undecodable texture at the start, in the middle and at the end of the table ends the
    # process during start-up, while the mesh lists are compiled on threads with contexts of
    # their own: libjpeg's message and status 1, every time, and no thread other than the main
    # one holds a GL context when the process ends (context_at_exit.so; in half of the runs it
    # also holds each thread's context for up to 150 ms, so that the exit meets the threads at
    # work). A missing soundtrack and no display end it too: status 1 each time. Before all
    # that, a good start-up and Escape. LUMATIDE_START_UP_EXIT_RUNS sets the runs per file
    # (default 8); with the thread sanitizer build (LUMATIDE_PROGRAM_DIR) any report changes the
    # status or standard error the case checks.
    runs=${LUMATIDE_START_UP_EXIT_RUNS:-8}
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    shim="$tools/context_at_exit.so"
    # First the whole start-up with every file good: the window, then Escape, status 0 and
    # nothing on standard error.
    SDL_AUDIODRIVER=dummy LD_PRELOAD=$shim start_demo "$dir" ./lumatide -w
    find_window
    sleep 2
    expect_running "after a good start-up"
    xdotool key --window "$window" Escape
    wait_demo 30
    [ "$status" -eq 0 ] || fail "good start-up: status $status after Escape"
    [ -s "$work/err" ] && fail "good start-up: standard error '$(cat "$work/err")'"
    window_gone
    for name in redenvi alkutxt2 aeaeni; do
      rm "$dir/data/$name.jpg"
      "$tools/make_jpeg_variant" random "$dir/data/$name.jpg" || fail "cannot make the damaged file"
      for run in $(seq "$runs"); do
        hold=$((run % 2 * 150))
        SDL_AUDIODRIVER=dummy LD_PRELOAD=$shim LUMATIDE_HOLD_CONTEXT_MS=$hold \
          start_demo "$dir" ./lumatide -w
        wait_demo 60
        [ "$status" -eq 1 ] || fail "$name.jpg undecodable, run $run (hold $hold ms): status $status, not 1"
        [ "$(cat "$work/err")" = "Not a JPEG file: starts with 0x05 0x04" ] ||
          fail "$name.jpg undecodable, run $run: standard error '$(cat "$work/err")'"
      done
      echo "$name.jpg undecodable: $runs runs, status 1 and libjpeg's message each time"
      rm "$dir/data/$name.jpg"
      ln -s "$run_dir/data/$name.jpg" "$dir/data/"
    done
    for run in $(seq "$runs"); do
      mv "$dir/data/lumatide.mp3" "$dir/data/away.mp3"
      SDL_AUDIODRIVER=dummy LD_PRELOAD=$shim start_demo "$dir" ./lumatide -w
      wait_demo 30
      mv "$dir/data/away.mp3" "$dir/data/lumatide.mp3"
      [ "$status" -eq 1 ] || fail "no soundtrack, run $run: status $status, not 1"
      [ "$(head -n 1 "$work/out")" = "could not open mp3" ] || fail "no soundtrack, run $run: output '$(cat "$work/out")'"
      DISPLAY=:lumatide-none SDL_AUDIODRIVER=dummy LD_PRELOAD=$shim start_demo "$dir" ./lumatide -w
      wait_demo 30
      [ "$status" -eq 1 ] || fail "no display, run $run: status $status, not 1"
      [ -s "$work/err" ] || fail "no display, run $run: no message"
    done
    echo "no soundtrack, no display: $runs runs each, status 1 each time"
    ;;
  texture_budget)
    # Every file a 662-byte header of an 8192 x 8192 progressive JPEG (which libjpeg would decode
    # into a buffer of all its coefficients, 192 MiB, and the image, 256 MiB, each): every one
    # refused before anything is allocated for it, in table order, and the frame is the frame
    # with every file missing; status 0. Then every file a 2048 x 2048 progressive header
    # (28 MiB each, of which 12 for the coefficients): the first nine fit the 256 MiB, the rest
    # are refused, the same in three runs.
    data="$work/data_none"
    mkdir -p "$data"
    render "$data" "$work/none.png" --at "$variant_time"
    [ "$status" -eq 0 ] || fail "no texture files: status $status"
    data="$work/data_bombs"
    mkdir -p "$data"
    expected=""
    for name in "${textures[@]}"; do
      "$tools/make_jpeg_variant" huge_progressive "$data/$name.jpg" || fail "cannot make $name.jpg"
      expected+="$name.jpg: decoding it takes 448 MiB, more than the 256 MiB left of the 256 MiB for all textures, not loaded"$'\n'
    done
    render "$data" "$work/bombs.png" --at "$variant_time"
    [ "$status" -eq 0 ] || fail "8192 x 8192 headers: status $status"
    [ "$(cat "$work/err")" = "${expected%$'\n'}" ] || fail "8192 x 8192 headers: standard error '$(cat "$work/err")'"
    cmp -s "$work/none.png" "$work/bombs.png" || fail "8192 x 8192 headers: not drawn as missing textures"
    data="$work/data_2048"
    mkdir -p "$data"
    expected=""
    k=0
    for name in "${textures[@]}"; do
      "$tools/make_jpeg_variant" huge_progressive "$data/$name.jpg" 2048 || fail "cannot make $name.jpg"
      if [ "$k" -lt 9 ]; then
        expected+="Corrupt JPEG data: premature end of data segment"$'\n'
      else
        expected+="$name.jpg: decoding it takes 28 MiB, more than the 4 MiB left of the 256 MiB for all textures, not loaded"$'\n'
      fi
      k=$((k + 1))
    done
    for run in 1 2 3; do
      render "$data" "$work/2048.png" --at 1
      [ "$status" -eq 0 ] || fail "2048 x 2048 headers, run $run: status $status"
      [ "$(cat "$work/err")" = "${expected%$'\n'}" ] ||
        fail "2048 x 2048 headers, run $run: standard error '$(cat "$work/err")'"
    done
    ;;
  outside_jpeg)
    # A photograph that a Debian package ships (python-matplotlib-data), 512 x 600.
    photo=/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg
    [ -r "$photo" ] || fail "$photo is missing: install python-matplotlib-data"
    render_with "" "$work/missing.png"
    render_with "$photo" "$work/photo.png"
    [ "$status" -eq 0 ] || fail "status $status"
    [ -s "$work/err" ] && fail "unexpected message $(cat "$work/err")"
    cmp -s "$work/missing.png" "$work/photo.png" && fail "the photograph was drawn as if missing"
    ;;
  soundtrack_variants)
    start_xvfb
    # Files the sound component cannot stream: the message, status 1, no window. A FIFO or a
    # directory is refused without blocking; 2 GiB of zeros (sparse) is searched only so far.
    for kind in empty random wav fifo directory zeros; do
      dir="$work/run_$kind"
      program_dir "$dir"
      case $kind in
        empty) : >"$dir/data/lumatide.mp3" ;;
        random) "$tools/make_jpeg_variant" random "$dir/data/lumatide.mp3" ;;
        wav)
          mpg123 -q -w "$work/tone.wav" "$dir/data/lumatide.mp3" || fail "cannot make a WAV"
          mv "$work/tone.wav" "$dir/data/lumatide.mp3"
          ;;
        fifo) rm "$dir/data/lumatide.mp3" && mkfifo "$dir/data/lumatide.mp3" ;;
        directory) rm "$dir/data/lumatide.mp3" && mkdir "$dir/data/lumatide.mp3" ;;
        zeros) rm "$dir/data/lumatide.mp3" && truncate -s 2G "$dir/data/lumatide.mp3" ;;
      esac
      SDL_AUDIODRIVER=dummy start_demo "$dir" ./lumatide -w
      wait_demo 30
      [ "$status" -eq 1 ] || fail "$kind soundtrack: status $status, not 1"
      [ "$(cat "$work/out")" = "could not open mp3" ] || fail "$kind soundtrack: output '$(cat "$work/out")'"
      case $kind in
        fifo | directory) reason="not a regular file" ;;
        *) reason="the sound library cannot stream it" ;;
      esac
      [ "$(cat "$work/err")" = "lumatide.mp3: $reason" ] || fail "$kind soundtrack: standard error '$(cat "$work/err")'"
      if xdotool search --name '^lumatide$' >/dev/null 2>&1; then fail "$kind: a window was opened"; fi
    done
    # A soundtrack cut off half way plays what it holds; the demo runs on past its end.
    dir="$work/run_truncated"
    program_dir "$dir" "" 2
    "$tools/make_jpeg_variant" truncated "$work/half.mp3" "$dir/data/lumatide.mp3"
    mv "$work/half.mp3" "$dir/data/lumatide.mp3"
    SDL_AUDIODRIVER=dummy start_demo "$dir" ./lumatide -w
    find_window
    sleep 4
    expect_running "after the end of a truncated soundtrack"
    xdotool key --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "truncated soundtrack: status $status after Escape"
    [ -s "$work/out" ] && fail "truncated soundtrack: output '$(cat "$work/out")'"
    # Music followed by 2 GiB of zeros (sparse): the sound output never searches the zeros
    # at length, so Escape, long after the music, ends the demo at once.
    dir="$work/run_trailing_zeros"
    program_dir "$dir" "" 2
    truncate -s +2G "$dir/data/lumatide.mp3"
    SDL_AUDIODRIVER=dummy start_demo "$dir" ./lumatide -w
    find_window
    sleep 6
    expect_running "with zeros after the soundtrack"
    xdotool key --window "$window" Escape
    wait_demo 5
    [ "$status" -eq 0 ] || fail "zeros after the soundtrack: status $status after Escape"
    ;;
  sound_library_lacking)
    start_xvfb
    # A component lacking any one operation cannot open the soundtrack.
    for lacking in FSOUND_SetDriver FSOUND_Init FSOUND_Close FSOUND_Stream_Open \
      FSOUND_Stream_PlayEx FSOUND_SetPaused; do
      dir="$work/run_$lacking"
      program_dir "$dir" "$tools/standin/$lacking/libfmod-3.74.1.so"
      nm -D --defined-only "$dir/libfmod-3.74.1.so" | grep -qw "$lacking" &&
        fail "the stand-in still has $lacking"
      expect_library_refused "$dir" "component lacking $lacking" "undefined symbol: $lacking"
    done
    # The same stand-in with every operation runs the demo.
    dir="$work/run_complete"
    program_dir "$dir" "$tools/standin/none/libfmod-3.74.1.so"
    start_demo "$dir" ./lumatide -w
    find_window
    sleep 1
    xdotool key --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "complete stand-in: status $status after Escape"
    ;;
  sound_library_refused)
    # Library files that the loader cannot load or must not be handed (it would block on a
    # FIFO, or die of SIGBUS mapping a cut-off file): "could not open mp3", status 1, no
    # window, and the reason on standard error.
    start_xvfb
    while read -r kind reason; do
      dir="$work/run_$kind"
      program_dir "$dir"
      lib="$dir/libfmod-3.74.1.so"
      rm "$lib"
      case $kind in
        missing) ;;
        needs_absent) cp "$tools/standin/needs_absent/libfmod-3.74.1.so" "$lib" ;;
        cut_*) head -c "${kind#cut_}" "$run_dir/libfmod-3.74.1.so" >"$lib" ;;
        not_elf) "$tools/make_jpeg_variant" random "$lib" ;;
        fifo) mkfifo "$lib" ;;
        directory) mkdir "$lib" ;;
      esac
      expect_library_refused "$dir" "$kind library" "$reason"
      echo "$kind: $(cat "$work/err")"
    done <<'TABLE'
missing      No such file or directory
needs_absent liblumatide_absent.so
cut_4K       extends past the end of the file
cut_8K       extends past the end of the file
cut_12K      extends past the end of the file
cut_16K      extends past the end of the file
cut_20K      extends past the end of the file
cut_40       file too short
not_elf      invalid ELF header
fifo         not a regular file
directory    not a regular file
TABLE
    ;;
  sound_play_fails)
    # The component opens the stream but finds no channel to play it on: the demo plays in
    # silence and says so on standard error.
    start_xvfb
    dir="$work/run"
    program_dir "$dir" "$tools/standin/none/libfmod-3.74.1.so"
    LUMATIDE_STANDIN_PLAY_FAILS=1 start_demo "$dir" ./lumatide -w
    find_window
    sleep 1
    expect_running "after the soundtrack failed to start"
    xdotool key --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    [ -s "$work/out" ] && fail "output '$(cat "$work/out")'"
    [ "$(cat "$work/err")" = "the sound library could not start the soundtrack: playing without music" ] ||
      fail "standard error '$(cat "$work/err")'"
    ;;
  no_sound_device)
    # SDL has no audio driver to offer: the component's initialisation fails, the stream still
    # opens and is paced in silence, and the demo runs without a word until Escape.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    SDL_AUDIODRIVER=lumatide-no-such-driver start_demo "$dir" ./lumatide -w
    find_window
    sleep 2
    expect_running "without a sound device"
    xdotool key --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    [ -s "$work/out" ] && fail "output '$(cat "$work/out")'"
    [ -s "$work/err" ] && fail "standard error '$(cat "$work/err")'"
    ;;
  thread_limit)
    # A user whose processes and threads are held to 16, then 8 (RLIMIT_NPROC, as `ulimit -u`
    # sets it; root is not held to it, so the program runs as nobody): llvmpipe would start only
    # some of its threads and wait for ever in the first frame. The program fits the driver's
    # threads to what is left, so the demo plays (slower) and Escape ends it, status 0, nothing
    # printed. The headless renderer under the same limit draws the frame it draws without one.
    [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1 || {
      echo "needs root and the user nobody: case not run"
      exit 77
    }
    chmod 711 "$work"
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    render "$run_dir/data" "$work/unlimited.png" --at "$variant_time"
    [ "$status" -eq 0 ] || fail "renderer without a limit: status $status"
    mkdir -m 777 "$work/frames"
    for limit in 16 8; do
      SDL_AUDIODRIVER=dummy start_demo "$dir" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        prlimit --nproc="$limit" ./lumatide -w
      find_window
      sleep 2
      expect_running "with at most $limit threads"
      threads=$(ls "/proc/$demo_pid/task" | wc -l)
      xdotool key --window "$window" Escape
      wait_demo 30
      [ "$status" -eq 0 ] || fail "at most $limit threads: status $status after Escape"
      [ -s "$work/err" ] && fail "at most $limit threads: standard error '$(cat "$work/err")'"
      window_gone
      timeout -s KILL 300 setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit --nproc="$limit" \
        "$render" --quiet --data "$run_dir/data" --at "$variant_time" --out "$work/frames/$limit.png" \
        </dev/null >"$work/out" 2>"$work/err"
      status=$?
      [ "$status" -eq 0 ] || fail "renderer with at most $limit threads: status $status"
      cmp -s "$work/unlimited.png" "$work/frames/$limit.png" ||
        fail "renderer with at most $limit threads: another frame"
      echo "at most $limit threads: the demo ran on $threads threads, Escape ended it; the renderer's frame is the same"
    done
    ;;
  reasons)
    # A file that cannot be opened is named with the specified message, and the reason follows
    # on the next line. Eight descriptors (ulimit -n 8): the textures that find none free say
    # "can't open NAME", then "NAME: Too many open files"; the demo runs, Escape, status 0. An
    # asset folder that cannot be entered (no permission; as nobody when run as root, whom
    # permissions do not stop): "could not open mp3", status 1, and on standard error the
    # soundtrack's reason with the folder's.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    SDL_AUDIODRIVER=dummy start_demo "$dir" sh -c 'ulimit -n 8 && exec ./lumatide -w'
    find_window
    sleep 1
    expect_running "with eight descriptors"
    xdotool key --window "$window" Escape
    wait_demo 30
    [ "$status" -eq 0 ] || fail "eight descriptors: status $status after Escape"
    lines=$(grep -c "^can't open " "$work/err")
    [ "$lines" -gt 0 ] || fail "eight descriptors: no texture failed to open: '$(cat "$work/err")'"
    [ "$(wc -l <"$work/err")" -eq $((2 * lines)) ] || fail "eight descriptors: standard error '$(cat "$work/err")'"
    while read -r line; do
      name=${line#can\'t open }
      [ "$(grep -xF -A1 "$line" "$work/err" | tail -n 1)" = "$name: Too many open files" ] ||
        fail "eight descriptors: no reason after '$line': '$(cat "$work/err")'"
    done < <(grep "^can't open " "$work/err")
    echo "eight descriptors: $lines textures could not be opened, each with its reason"
    chmod 711 "$work"
    chmod 000 "$dir/data"
    if [ "$(id -u)" -eq 0 ]; then
      SDL_AUDIODRIVER=dummy start_demo "$dir" setpriv --reuid=nobody --regid=nogroup --clear-groups ./lumatide -w
    else
      SDL_AUDIODRIVER=dummy start_demo "$dir" ./lumatide -w
    fi
    wait_demo 30
    chmod 755 "$dir/data"
    [ "$status" -eq 1 ] || fail "unreadable data folder: status $status, not 1"
    [ "$(cat "$work/out")" = "could not open mp3" ] || fail "unreadable data folder: output '$(cat "$work/out")'"
    [ "$(cat "$work/err")" = "lumatide.mp3: No such file or directory (cannot enter data: Permission denied)" ] ||
      fail "unreadable data folder: standard error '$(cat "$work/err")'"
    ;;
  clock_steps)
    # The wall clock (not the monotonic one) steps back an hour, then forward 400 s (more than
    # the whole timeline), while the demo runs with its monotonic clock 20 times faster: the
    # demo plays on unmoved and ends by itself when its own clock says so, about 18.8 s after
    # its start. The NaN check rides along.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    stamp="$work/faketime"
    echo "+0" >"$stamp"
    LD_PRELOAD="$tools/monotonic_rate.so /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 $tools/gl_finite_check.so" \
      LUMATIDE_MONOTONIC_RATE=20 FAKETIME_TIMESTAMP_FILE="$stamp" \
      FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 SDL_AUDIODRIVER=dummy \
      start_demo "$dir" ./lumatide -w
    find_window
    started=$(date +%s%3N)
    sleep 2
    expect_running "before the clock was stepped"
    echo "-1h" >"$stamp"
    sleep 3
    expect_running "with the clock an hour back"
    echo "+400" >"$stamp"
    sleep 3
    expect_running "with the clock 400 s forward"
    wait_demo 60
    ran=$(($(date +%s%3N) - started))
    [ "$status" -eq 0 ] || fail "status $status at the end of the timeline"
    # 376.4 s at 20 times is 18.8 s; the window appears a little after the clock starts.
    ((ran > 14000 && ran < 30000)) || fail "the demo ended after $ran ms, not about 18.8 s"
    no_gl_error_names
    grep -qE '^gl_finite_check: [1-9][0-9]* calls checked, 0 non-finite$' "$work/err" ||
      fail "non-finite values reached OpenGL (or the check did not run)"
    ;;
  signals)
    # SIGINT (Ctrl+C) and SIGTERM (kill, timeout) end a running demo as their default action
    # does: the status a shell reports is 128 + the signal. The close request stays ignored.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    while read -r signal number; do
      SDL_AUDIODRIVER=dummy start_demo "$dir" env --default-signal=INT,TERM ./lumatide -w
      find_window
      sleep 1
      "$e2e_tools/send_close_request" "$window"
      sleep 0.5
      expect_running "after the close request"
      kill -"$signal" "$demo_pid"
      wait_demo 10
      [ "$status" -eq $((128 + number)) ] || fail "SIG$signal: status $status, not $((128 + number))"
      window_gone
    done <<'TABLE'
INT  2
TERM 15
TABLE
    ;;
  closed_standard_descriptors)
    # Started with standard input, output or error closed (and a texture missing, so there is
    # a message to write): the program runs on, Escape ends it with status 0. With standard
    # error closed the message is lost instead of going into the X connection.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    rm "$dir/data/greetmap.jpg"
    for closed in 0 1 2 012; do
      case $closed in
        0) (cd "$dir" && exec ./lumatide -w <&- >"$work/out" 2>"$work/err") & ;;
        1) (cd "$dir" && exec ./lumatide -w >&- 2>"$work/err") & ;;
        2) (cd "$dir" && exec ./lumatide -w 2>&- >"$work/out") & ;;
        012) (cd "$dir" && exec ./lumatide -w <&- >&- 2>&-) & ;;
      esac
      demo_pid=$!
      find_window
      sleep 1
      expect_running "with descriptor(s) $closed closed"
      xdotool key --window "$window" Escape
      wait_demo 20
      [ "$status" -eq 0 ] || fail "descriptor(s) $closed closed: status $status after Escape"
      if [ "$closed" = 0 ] || [ "$closed" = 1 ]; then
        [ "$(cat "$work/err")" = "can't open greetmap.jpg
greetmap.jpg: No such file or directory" ] ||
          fail "descriptor $closed closed: standard error '$(cat "$work/err")'"
      fi
      rm -f "$work/out" "$work/err"
      window_gone
    done
    ;;
  escape_left_down)
    # The harness's own guard (tests/support/x_session.sh): an Escape whose press reached a run
    # but whose release did not reach the server (xdotool sends it to the closed window) must
    # not end the next run. The press is sent alone here, as that race leaves it.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    SDL_AUDIODRIVER=dummy start_demo "$dir" ./lumatide -w
    find_window
    sleep 1
    xdotool keydown --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "first run: status $status after Escape"
    window_gone
    SDL_AUDIODRIVER=dummy start_demo "$dir" ./lumatide -w
    find_window
    sleep 2
    expect_running "after the earlier run's Escape was left down"
    xdotool key --window "$window" Escape
    wait_demo 20
    [ "$status" -eq 0 ] || fail "second run: status $status after Escape"
    ;;
  shader_cache_full_disk)
    # The driver's shader cache on a full filesystem (a 1 MiB tmpfs filled up, mounted in a
    # private mount namespace): Mesa would die of SIGBUS writing its cache index. The demo turns
    # the cache off there and plays; Escape, status 0. Three runs, cold and warm cache, as the
    # crash does not come every time. A cache with room is still written.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    full="$work/full"
    mkdir -p "$full"
    unshare --map-root-user --mount true 2>/dev/null || {
      echo "no private mount namespace here: case not run"
      exit 77
    }
    for run in cold warm again; do
      # shellcheck disable=SC2016
      SDL_AUDIODRIVER=dummy XDG_CACHE_HOME="$full" start_demo "$dir" unshare --map-root-user --mount \
        sh -c 'mount -t tmpfs -o size=1m tmpfs "$1" || exit 90
               [ "$2" = cold ] || cp -r "$3" "$1/" 2>/dev/null
               head -c 2M /dev/zero >"$1/fill" 2>/dev/null
               shift 3
               exec "$@"' sh "$full" "$run" "$work/cache/mesa_shader_cache" ./lumatide -w
      find_window
      sleep 3
      expect_running "with the shader cache on a full disk ($run)"
      xdotool key --window "$window" Escape
      wait_demo 20
      [ "$status" -eq 0 ] || fail "shader cache on a full disk ($run): status $status after Escape"
      window_gone
      if [ "$run" = cold ]; then
        # The same with room: the driver's cache is written as usual.
        SDL_AUDIODRIVER=dummy XDG_CACHE_HOME="$work/cache" start_demo "$dir" ./lumatide -w
        find_window
        sleep 3
        xdotool key --window "$window" Escape
        wait_demo 20
        [ -s "$work/cache/mesa_shader_cache/index" ] || fail "a cache with room was not written"
        window_gone
      fi
    done
    ;;
  event_flood)
    # Thousands of key, pointer and button events while the demo runs; then Escape in the
    # middle of more of them.
    start_xvfb
    dir="$work/run"
    program_dir "$dir"
    SDL_AUDIODRIVER=dummy start_demo "$dir" ./lumatide -w
    find_window
    sleep 1
    flood=()
    # Per round a pointer move, a button click and eight keys (22 words of xdotool commands).
    for k in $(seq 300); do
      flood+=(mousemove --window "$window" $((k % 640)) $((k * 7 % 480)) click --window "$window" $((k % 3 + 1)))
      flood+=(key --window "$window" --delay 0 a Left space F1 shift+x ctrl+w alt+F4 Return)
    done
    xdotool "${flood[@]}" || fail "xdotool could not send the flood"
    expect_running "after the flood"
    xdotool "${flood[@]:0:$((22 * 20))}" key --window "$window" Escape "${flood[@]:0:$((22 * 20))}"
    wait_demo 30
    [ "$status" -eq 0 ] || fail "status $status after Escape"
    no_gl_error_names
    ;;
  finite_check_self_test)
    # The NaN check sees what reaches OpenGL: nothing in a clean run, each planted fault.
    shim="$tools/gl_finite_check.so"
    LD_PRELOAD=$shim "$tools/finite_probe" clean >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 77 ] && { echo "no headless context"; echo "PASS: $case_name"; exit 0; }
    [ "$status" -eq 0 ] || fail "clean probe: status $status"
    grep -qE '^gl_finite_check: [1-9][0-9]* calls checked, 0 non-finite$' "$work/err" ||
      fail "clean probe: $(cat "$work/err")"
    LD_PRELOAD=$shim "$tools/finite_probe" faults >"$work/out" 2>"$work/err"
    for what in 'glRotatef(inf, 0, 0, 1)' 'glVertex3f(nan, 0, 0)' 'glBegin (model-view matrix)' \
      'glMultMatrixf(' 'glDrawElements (model-view matrix)' 'glDrawElements (vertex array)(0, 1, nan)'; do
      grep -qF "non-finite argument to $what" "$work/err" || fail "faults probe: no report of $what"
    done
    grep -q 'glDrawElements (normal array)' "$work/err" && fail "faults probe: a finite normal reported"
    grep -qE '^gl_finite_check: [0-9]+ calls checked, [1-9][0-9]* non-finite$' "$work/err" ||
      fail "faults probe: $(tail -n 1 "$work/err")"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
