#!/bin/sh
# The long soak: the resident size of the real viewer over many frames,
# offscreen (peak after 10 and 60 frames against peak after 1,000) and in a window
# on a private Xvfb (VmRSS at 25 s against 5 minutes), for each tree given.
# Prints table rows for run-bench.sh; the short version is in the tests.
#   bench/soak.sh VIEWER TREE...
# WINDOW_SECONDS (default 300) and OFFSCREEN_FRAMES (default 1000) shorten it.
set -eu
VIEWER=$1
shift
FRAMES=${OFFSCREEN_FRAMES:-1000}
SECONDS_LONG=${WINDOW_SECONDS:-300}
WARM=25  # seconds: start-up, first frames and compiled driver code settle
SHOT=$(mktemp /tmp/kelvane-soak-XXXXXX.png)

# Peak resident KiB of one screenshot run of N frames.
peak_kb() {
  /usr/bin/time -f '%M' "$VIEWER" --screenshot "$SHOT" --frames "$1" "$2" 2>&1 >/dev/null | tail -n 1
}

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f MiB", kb / 1024 }'; }
growth() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f MiB", (b - a) / 1024 }'; }

# Frame 10 is still warming up on a big start view (the driver compiles and
# caches what the frame needs over the first few dozen frames), so frame 60
# is given as well.
for tree in "$@"; do
  short=$(peak_kb 10 "$tree")
  warm=$(peak_kb 60 "$tree")
  long=$(peak_kb "$FRAMES" "$tree")
  echo "| soak offscreen | $tree | peak, frame 10 -> $FRAMES | $(mib "$short") -> $(mib "$long") | | $(growth "$short" "$long") |"
  echo "| soak offscreen | $tree | peak, frame 60 -> $FRAMES | $(mib "$warm") -> $(mib "$long") | | $(growth "$warm" "$long") |"
done

# A private X server on the first free display from 150.
display=150
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
viewers=""
cleanup() {
  for pid in $viewers; do kill "$pid" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -f "$SHOT"
}
trap cleanup EXIT INT TERM
tries=0
while [ ! -e "/tmp/.X11-unix/X$display" ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# Every tree's window at once, so they share the same load and the same clock.
for tree in "$@"; do
  DISPLAY=":$display" "$VIEWER" "$tree" >/dev/null 2>&1 &
  viewers="$viewers $!"
done
sleep "$WARM"
warm=""
for pid in $viewers; do warm="$warm $(rss_kb "$pid")"; done
sleep $((SECONDS_LONG - WARM))
set -- "$@"
i=1
for pid in $viewers; do
  tree=$(eval "echo \${$i}")
  before=$(echo $warm | cut -d' ' -f$i)
  after=$(rss_kb "$pid")
  echo "| soak window | $tree | VmRSS, ${WARM} s -> ${SECONDS_LONG} s | $(mib "$before") -> $(mib "$after") | | $(growth "$before" "$after") |"
  i=$((i + 1))
done
