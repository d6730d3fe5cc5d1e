#!/bin/sh
# Installs the Debian packages Kelvane needs that are not there yet.
#   scripts/install-deps.sh run    what building and running the viewer needs
#   scripts/install-deps.sh test   that, plus what the tests need
#   scripts/install-deps.sh bench  that, plus what the benchmarks need
#   scripts/install-deps.sh package  what building, checking and installing
#                                  the Debian package needs (make package)
set -eu

RUN_PACKAGES="cmake g++ make pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libpng-dev libglib2.0-dev"
TEST_PACKAGES="libgtest-dev xvfb xauth libx11-dev libxtst-dev libxdamage-dev clang libclang-rt-14-dev clang-tidy clang-format ccache desktop-file-utils appstream man-db groff-base bash-completion binutils"
BENCH_PACKAGES="findutils"
PACKAGE_PACKAGES="dpkg-dev fakeroot file lintian man-db"

case "${1:-run}" in
  run) wanted="$RUN_PACKAGES" ;;
  test) wanted="$RUN_PACKAGES $TEST_PACKAGES" ;;
  bench) wanted="$RUN_PACKAGES $TEST_PACKAGES $BENCH_PACKAGES" ;;
  package) wanted="$RUN_PACKAGES $PACKAGE_PACKAGES" ;;
  *) echo "usage: $0 [run|test|bench|package]" >&2; exit 2 ;;
esac

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Kelvane needs these Debian packages (or your system's equivalents):$missing" >&2
  echo "This machine has no apt-get; please install them by hand." >&2
  exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "Installing$missing needs root, and sudo is not available." >&2
  exit 1
fi

echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
