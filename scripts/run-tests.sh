#!/bin/sh
# Builds and runs every test suite; exits non-zero when any test fails.
#   0. the format check: every *.cpp and *.h under src/ and tests/ as
#      clang-format lays it out with the repository's .clang-format;
#   1. the normal build (build/, compiler warnings as errors) and all its
#      tests, each in its own process (CTest), then the unit-test binary once
#      as a whole, so that no test comes to depend on running alone;
#   2. clang-tidy over src/ with the checks of .clang-tidy, every finding an
#      error;
#   3. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-asan/), leaks checked at every process's end: the unit-test
#      binary as one process a core, the end-to-end and install checks
#      through CTest;
#   4. the threaded tests (scan, folder reads, search, refresh and layout
#      workers) built with ThreadSanitizer (build-tsan/), every race a
#      failure;
#   5. the fuzz harnesses of tests/fuzz built with clang and libFuzzer
#      (build-fuzz/), each run for KELVANE_FUZZ_SECONDS (default 30) on a
#      scratch copy of its seed corpus, so the repository is left as it was;
#      as many harnesses run at once as there are cores.
# Each stage prints how long it took; a failing stage does not stop the
# later ones, but the script then ends with exit code 1.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
FUZZ_SECONDS=${KELVANE_FUZZ_SECONDS:-30}
FAILED=""
# A second run on the same machine compiles only what changed when ccache is
# there.
# Paths below the checkout are hashed relative to it and the build folder
# is left out of the hash, so a clone in another place finds what an
# earlier clone compiled (debug information then names the first clone's
# folders, which no test reads).
LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  CCACHE_BASEDIR=$ROOT
  CCACHE_NOHASHDIR=1
  export CCACHE_BASEDIR CCACHE_NOHASHDIR
fi

stage_start() {
  printf '\n=== %s\n' "$1"
  STAGE_NAME=$1
  STAGE_START=$(date +%s)
}
stage_end() {
  printf '=== %s: %s, %s s\n' "$STAGE_NAME" "$1" "$(($(date +%s) - STAGE_START))"
  [ "$1" = passed ] || FAILED="$FAILED
  $STAGE_NAME"
}

# Runs tests/kelvane_tests of the current folder split into one shard a core,
# side by side, each shard one process; prints each shard's output when all
# have ended, and fails when any shard failed.
run_unit_shards() {
  shard_dir=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-shards-XXXXXX")
  shard=0
  while [ "$shard" -lt "$JOBS" ]; do
    (GTEST_TOTAL_SHARDS=$JOBS GTEST_SHARD_INDEX=$shard SDL_VIDEODRIVER=offscreen \
      tests/kelvane_tests --gtest_brief=1 >"$shard_dir/$shard.log" 2>&1 ||
      : >"$shard_dir/$shard.failed") &
    shard=$((shard + 1))
  done
  wait
  shards_status=0
  shard=0
  while [ "$shard" -lt "$JOBS" ]; do
    printf -- '--- unit tests, shard %s of %s\n' "$((shard + 1))" "$JOBS"
    cat "$shard_dir/$shard.log"
    [ ! -e "$shard_dir/$shard.failed" ] || shards_status=1
    shard=$((shard + 1))
  done
  rm -rf "$shard_dir"
  return "$shards_status"
}

stage_start "format check over src/ and tests/"
# The files clang-format would change, from one run over all of them (one
# process a file would spend most of its time starting up). The diff of one
# shows with `clang-format FILE | diff FILE -`; `clang-format -i FILE` applies it.
format_log=$(mktemp "${TMPDIR:-/tmp}/kelvane-format-XXXXXX")
find src tests -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort |
  xargs clang-format --dry-run -Werror >"$format_log" 2>&1 && format_status=0 || format_status=$?
unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$format_log" | sort -u)
if [ "$format_status" -ne 0 ] && [ -z "$unformatted" ]; then
  # clang-format itself failed (missing, or a file it could not read).
  unformatted=$(cat "$format_log")
fi
rm -f "$format_log"
if [ -z "$unformatted" ]; then
  stage_end passed
else
  printf 'Not as clang-format lays them out:\n%s\n' "$unformatted"
  stage_end failed
fi

stage_start "normal build and tests"
# Each file compiles on its own here, so one that lacks an include fails,
# and clang-tidy below takes each file's command from this build.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_WERROR=ON $LAUNCHER
cmake --build build -j "$JOBS"
# The unit binary also runs once as a whole, so tests that leave state
# behind for the next are caught.
if (cd build && ctest --output-on-failure -j "$JOBS" --timeout 300) &&
   (cd build && SDL_VIDEODRIVER=offscreen tests/kelvane_tests --gtest_brief=1); then
  stage_end passed
else
  stage_end failed
fi

stage_start "clang-tidy over src/"
# The normal build's compile_commands.json gives each file its flags.
if run-clang-tidy -p build -j "$JOBS" -quiet "$ROOT/src/.*\\.cpp" >build/clang-tidy.log 2>&1; then
  stage_end passed
else
  # The findings without the colour codes and the per-file chatter.
  sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log | grep -E -A3 '(warning|error):' || tail -n 40 build/clang-tidy.log
  stage_end failed
fi

stage_start "sanitizer build and tests"
# Every file is compiled on its own here too: batches of files (a unity
# build) cost less, but any file added shifts the batches, and two files'
# file-scope names then meet in one and break only this build.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON $LAUNCHER
cmake --build build-asan -j "$JOBS"
# Leaks are checked at every process's end; the suppression file names only
# what is kept on purpose. Any report ends the process with a failure.
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
# The unit tests already ran each in a process of its own in the normal
# stage; here they run in one process a core (GoogleTest's shards), which
# spares a sanitized start-up (and a GL context) a test. A leak anywhere in
# them still fails the run.
if (cd build-asan && run_unit_shards) &&
   (cd build-asan && ctest --output-on-failure -j "$JOBS" --timeout 900 -LE unit); then
  stage_end passed
else
  stage_end failed
fi
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

stage_start "thread-sanitizer build and the threaded tests"
# The tests whose code runs threads (the scan's workers and the folder
# reads below them, the search's, the refresh's and the layout's workers,
# and the frame thread reading what they fill), built with ThreadSanitizer
# (build-tsan/) as a binary of their own. Any race or lock-order report
# fails the run. The suppression file may name third-party code only. The
# viewer itself is not built here, so the one test that starts it is left
# to the other stages, as is the search's 150,000-match scale case, which
# takes a minute under the sanitizer and shares no thread code with the
# search's other cases. setarch -R keeps the address space laid out as the
# sanitizer expects whatever the kernel's randomisation.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/sanitizers/tsan.supp"
export TSAN_OPTIONS
if cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TSAN=ON $LAUNCHER &&
   cmake --build build-tsan -j "$JOBS" --target kelvane_thread_tests &&
   (cd build-tsan && setarch "$(uname -m)" -R tests/kelvane_thread_tests --gtest_brief=1 \
      --gtest_filter='-TreeScanTest.QuittingTheViewerWhileItScansEndsIt:IndexSearchTest.EveryMatchIsKept'); then
  stage_end passed
else
  stage_end failed
fi
unset TSAN_OPTIONS

stage_start "fuzzing, $FUZZ_SECONDS s per harness"
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo $LAUNCHER
cmake --build build-fuzz -j "$JOBS"
# The harnesses run side by side, as many at a time as there are cores, each
# for its full time; each writes its report to its scratch folder, and the
# reports are printed in order once all have ended.
fuzz_one() {
  name=$1 scratch=$2
  mkdir "$scratch/corpus" "$scratch/found"
  cp tests/fuzz/corpus/"$name"/* "$scratch/corpus/"
  if build-fuzz/fuzz_"$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/found/" "$scratch/corpus" >"$scratch/log" 2>&1; then
    printf 'fuzz_%s: %s\n' "$name" "$(grep -E '^Done [0-9]+ runs' "$scratch/log" || echo "finished")" >"$scratch/report"
  else
    {
      tail -n 60 "$scratch/log"
      # The failing input, so it can be turned into a regression test.
      for input in "$scratch"/found/*; do
        [ -f "$input" ] || continue
        printf 'fuzz_%s failing input %s:\n' "$name" "$(basename "$input")"
        od -An -c "$input" | head -n 40
      done
    } >"$scratch/report"
    : >"$scratch/failed"
  fi
}
fuzz_result=passed
fuzz_dir=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-fuzz-XXXXXX")
running=0
for name in tga font pathcfg savedscan; do
  mkdir "$fuzz_dir/$name"
  fuzz_one "$name" "$fuzz_dir/$name" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait
    running=0
  fi
done
wait
for name in tga font pathcfg savedscan; do
  cat "$fuzz_dir/$name/report" 2>/dev/null || printf 'fuzz_%s: no report\n' "$name"
  if [ -e "$fuzz_dir/$name/failed" ] || [ ! -e "$fuzz_dir/$name/report" ]; then fuzz_result=failed; fi
done
rm -rf "$fuzz_dir"
stage_end "$fuzz_result"

if [ -n "$FAILED" ]; then
  printf '\nFailed:%s\n' "$FAILED"
  exit 1
fi
printf '\nAll test stages passed.\n'
