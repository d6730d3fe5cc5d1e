#!/bin/sh
# The Debian package and its test on this machine.
#   scripts/package.sh build   builds the package in build-package/ (Release,
#                              tests off, hardened) with CPack and runs lintian
#                              on it; any lintian error fails
#   scripts/package.sh test    that, then installs the package with apt-get,
#                              takes a screenshot with the installed viewer from
#                              /tmp, checks the manual page, and removes the
#                              package again, checking that none of its files
#                              is left
# Installing needs root or sudo; "test" refuses to run while a kelvane package
# is already installed, so it never removes one it did not put there.
set -eu
cd "$(dirname "$0")/.."
BUILD=build-package
JOBS=$(nproc 2>/dev/null || echo 2)

fail() { echo "package: $*" >&2; exit 1; }

build() {
  # Debian's usual hardening: fortified libc calls, stack protector, full RELRO.
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now"
  cmake --build "$BUILD" -j "$JOBS"
  rm -f "$BUILD"/kelvane_*.deb
  (cd "$BUILD" && cpack -G DEB)
  DEB=$(ls "$BUILD"/kelvane_*.deb)
  echo "package: built $DEB"
  dpkg-deb --info "$DEB"
  dpkg-deb --contents "$DEB"
  lintian --fail-on error --no-tag-display-limit "$DEB" || fail "lintian reports errors on $DEB"
  echo "package: lintian reports no errors"
}

install_test() {
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; elif command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    fail "installing the package needs root, and sudo is not available"
  fi
  if dpkg-query -W -f='${Status}' kelvane 2>/dev/null | grep -q "installed"; then
    fail "a kelvane package is installed already; remove it first (apt-get remove kelvane)"
  fi
  scratch=$(mktemp -d /tmp/kelvane-package-XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  deb=$(cd "$(dirname "$DEB")" && pwd)/$(basename "$DEB")
  # apt-get installs what the package depends on, as a user's install would.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$deb"
  dpkg-query -L kelvane > "$scratch/files"

  mkdir "$scratch/tree" "$scratch/tree/sub"
  : > "$scratch/tree/a"
  result=0
  (cd /tmp && env -u KELVANE_DATA_DIR SDL_VIDEODRIVER=offscreen \
      kelvane --screenshot "$scratch/shot.png" --frames 2 "$scratch/tree/") || result=$?
  [ "$(command -v kelvane)" = /usr/bin/kelvane ] || result=1
  [ -s "$scratch/shot.png" ] || result=1
  man -w kelvane >/dev/null || result=1
  [ "$result" -eq 0 ] && echo "package: the installed viewer took a screenshot from /tmp"

  DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq kelvane
  left=""
  while IFS= read -r f; do
    # Shared folders such as /usr/share stay; every file of ours must be gone.
    [ -d "$f" ] && continue
    [ -e "$f" ] && left="$left $f"
  done < "$scratch/files"
  [ -z "$left" ] || fail "files left after removal:$left"
  ! dpkg-query -W -f='${Status}' kelvane 2>/dev/null | grep -q "installed" || fail "still installed after purge"
  [ "$result" -eq 0 ] || fail "the installed viewer did not take its screenshot from /tmp"
  echo "package: installed, ran and removed cleanly"
}

case "${1:-build}" in
  build) build ;;
  test) build; install_test ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac
