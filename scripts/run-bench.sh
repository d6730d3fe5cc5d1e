#!/bin/sh
# Runs Kelvane's benchmarks from a build folder made with -DKELVANE_BENCH=ON
# (`make bench` does both) and prints one table: each row puts Kelvane next
# to its floor, measured alternately in the same run, with the ratio.
#   scripts/run-bench.sh [BUILD_DIR]
# The synthetic trees are made once under $KELVANE_TREES (default
# /tmp/kelvane-trees) and reused; REPS and FRAMES set the repetitions.
# The soak (bench/soak.sh, about 6 minutes) ends the run; SOAK=0 leaves it out.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
TREES=${KELVANE_TREES:-/tmp/kelvane-trees}
REPS=${REPS:-5}
FRAMES=${FRAMES:-20}
MAKE_TREE="$BUILD/tools/kelvane_make_tree"
BENCH="$BUILD/bench/kelvane_bench"
VIEWER="$BUILD/kelvane"
for program in "$MAKE_TREE" "$BENCH" "$VIEWER"; do
  if [ ! -x "$program" ]; then
    echo "run-bench: $program is missing; build with -DKELVANE_BENCH=ON first" >&2
    exit 1
  fi
done

mkdir -p "$TREES" "$TREES/empty" "$TREES/one/sub"
for shape in small medium large wide; do
  "$MAKE_TREE" "$shape" "$TREES/$shape" >&2
done

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
  "$(awk '/MemTotal/ {printf "%.0f", $2 / 1048576}' /proc/meminfo) GiB, $(uname -sr)," \
  "$(df -T "$TREES" | awk 'NR==2 {print $2}') under $TREES, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| benchmark | tree | what | Kelvane | floor | ratio |"
echo "|---|---|---|---|---|---|"
for shape in small medium large wide; do
  "$BENCH" world "$TREES/$shape" "$REPS"
done
"$BENCH" startup "$VIEWER" "$TREES/large" "$TREES/empty" "$REPS"
"$BENCH" quit "$VIEWER" "$TREES/large" "$REPS"
"$BENCH" frame "$TREES/medium" "$FRAMES"
# Real trees no one here wrote: the machine's own /usr (REAL moves it).
REAL=${REAL:-/usr}
"$BENCH" view "$REAL" "$TREES/one" "$FRAMES"
"$BENCH" flight "$REAL" "$TREES/one" "$FRAMES"
"$BENCH" firstframe "$VIEWER" "$REAL" "$TREES/one" "$REPS"
"$BENCH" firstframe "$VIEWER" "$REAL" "$TREES/one" "$REPS" --draw-all
# Every way of quitting while the viewer reads, with real key events on a
# private Xvfb: the first --draw-all frame of REAL, a frame listing a folder
# of a million entries, the scan's worker in it (the first run makes the
# million empty files; QUITKEYS=0 leaves it out).
if [ "${QUITKEYS:-1}" != 0 ]; then
  "$BENCH" quitkeys "$VIEWER" "$REAL" "$TREES/million" "$REPS"
fi
# The same views at the window sizes people use, against a fill floor too.
"$BENCH" sizes "$REAL" "$TREES/one" "$FRAMES"
# The size layout: its steady start view, and a flight while the scan's
# totals arrive and rooms are laid out again.
"$BENCH" sizelayout "$REAL" "$TREES/one" "$FRAMES"
# A room of 100,000 files coming into view, in both layouts: one folder
# beside the wide tree's stamp.
mkdir -p "$TREES/wideroom"
"$MAKE_TREE" wide "$TREES/wideroom/wide" >&2
"$BENCH" bigroom "$TREES/wideroom" "$TREES/one" "$FRAMES"
# The viewer at rest in a window for a minute, beside `sleep 60` (needs a
# display: DISPLAY, or xvfb-run around this script; IDLE=0 leaves it out).
if [ "${IDLE:-1}" != 0 ] && [ -n "${DISPLAY:-}" ]; then
  "$BENCH" idle "$VIEWER" "$REAL" "$TREES/one" 60 40
fi
# Reaching deep folders with the new input only, at the machine's frame rate
# and at 5 frames a second: the 9-level chain under /usr/include when the
# machine has it, and the thirty levels of the spine tree.
"$MAKE_TREE" spine "$TREES/spine" >&2
SPINE_PATH=$(cd "$TREES/spine" && find . -type d | awk '{ print length, $0 }' | sort -n | tail -1 | cut -d' ' -f2- | cut -c3-)
CHAIN=node/openssl/archs/solaris64-x86_64-gcc/asm/providers/common/include/prov
for fps in 0 5; do
  if [ -d "$REAL/include/$CHAIN" ]; then "$BENCH" reach "$REAL/include" "$CHAIN" "$fps" || true; fi
  "$BENCH" reach "$TREES/spine" "$SPINE_PATH" "$fps" || true
done
# Moving the scene's frame into the deepest room of the real tree and back.
"$BENCH" framemove "$REAL" "$REPS"
# The background scan and the summary on the same real tree.
"$BENCH" scan "$REAL" "$REPS" 1
"$BENCH" scan "$REAL" "$REPS" 2
"$BENCH" scanview "$REAL" "$FRAMES"
"$BENCH" summary "$VIEWER" "$REAL" "$REPS"
# A saved scan of SAVED_ENTRIES entries (10 million unless told; about
# 560 MB of text, made once): its import against ncdu reading the same file,
# the index's bytes an entry, and the start view over it.
SAVED_ENTRIES=${SAVED_ENTRIES:-10000000}
SAVED="$TREES/saved-$SAVED_ENTRIES.json"
[ -f "$SAVED" ] || "$BUILD/tools/kelvane_make_saved_scan" "$SAVED_ENTRIES" "$SAVED"
if command -v ncdu >/dev/null 2>&1; then "$BENCH" saved "$VIEWER" "$SAVED" "$REPS"; fi
"$BENCH" savedview "$SAVED" "$TREES/one" "$FRAMES"
# A refresh of a room of 100,000 files (the wide tree): the worker's read,
# the frame's part in taking it in, and a file moved to the trash taken out.
"$BENCH" refresh "$TREES/wide" "$REPS"
# Folders are the heavy part of a world: one folder of 100,000 empty ones.
"$MAKE_TREE" --depth 1 --fanout 100000 --files 0 "$TREES/folders" >&2
"$BENCH" firstframe "$VIEWER" "$TREES/folders" "$TREES/one" "$REPS" --draw-all
if [ "${SOAK:-1}" != 0 ]; then
  echo
  echo "| soak | tree | what | resident size | | growth |"
  echo "|---|---|---|---|---|---|"
  bench/soak.sh "$VIEWER" "$TREES/one" "$REAL/include/"
fi
