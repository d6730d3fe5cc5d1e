#!/bin/sh
# Makes docs/screenshot.png: the viewer's start view over a small sample tree.
# Usage: scripts/make-screenshot.sh [path/to/kelvane]
set -eu
cd "$(dirname "$0")/.."
KELVANE=${1:-build/kelvane}
SAMPLE=$(mktemp -d /tmp/kelvane-sample-XXXXXX)
trap 'rm -rf "$SAMPLE"' EXIT

# A tree with a little of everything: files at several depths, wide and
# narrow folders, and an empty one.
mkfiles() { mkdir -p "$1"; i=0; while [ "$i" -lt "$2" ]; do : > "$1/file$i"; i=$((i + 1)); done; }
mkfiles "$SAMPLE/notes" 7
mkfiles "$SAMPLE/photos/2025" 30
mkfiles "$SAMPLE/photos/2026" 12
mkfiles "$SAMPLE/music/albums/one" 10
mkfiles "$SAMPLE/music/albums/two" 8
mkfiles "$SAMPLE/music/singles" 4
mkfiles "$SAMPLE/code/src/app" 6
mkfiles "$SAMPLE/code/src/lib" 9
mkfiles "$SAMPLE/code/tests" 5
mkdir -p "$SAMPLE/empty"
mkfiles "$SAMPLE" 5

mkdir -p docs
"$KELVANE" --screenshot docs/screenshot.png --frames 3 "$SAMPLE/"
echo "wrote docs/screenshot.png"
