#!/bin/sh
# The desktop-install checks CTest runs (tests/dist/CMakeLists.txt):
#   check-dist.sh desktop FILE.desktop     desktop-file-validate, no message at all
#   check-dist.sh appstream FILE.xml       appstreamcli validate without network
#   check-dist.sh man PAGE                 renders at 80 columns with no warning
#   check-dist.sh completion SCRIPT KELVANE    completes the options --help lists
#   check-dist.sh destdir BUILD            installs into a scratch DESTDIR and
#                                          takes a screenshot with the installed
#                                          viewer from an unrelated folder
# Each prints why it failed and exits 1; a missing checker is a failure too,
# since "make test" installs them all.
set -eu

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || fail "$1 is not installed (scripts/install-deps.sh test)"; }

# The options of "kelvane --help", one a line, sorted.
help_options() {
  "$1" --help | sed -n 's/^  \(-[^ ]*\( -[^ ]*\)*\).*/\1/p' | tr ' ,' '\n\n' | grep '^-' | sort -u
}

case "${1:-}" in
desktop)
  need desktop-file-validate
  out=$(desktop-file-validate "$2" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
  ;;
appstream)
  need appstreamcli
  appstreamcli validate --no-net --no-color "$2" || fail "appstreamcli validate $2"
  ;;
man)
  need man
  err=$(MANWIDTH=80 man --warnings -l "$2" 2>&1 >/dev/null) || fail "man could not render $2: $err"
  [ -z "$err" ] || fail "man warns about $2: $err"
  ;;
completion)
  need bash
  script=$2 kelvane=$3
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-completion-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/photos" "$scratch/pictures dir"
  : > "$scratch/shot.png"; : > "$scratch/notes.txt"
  # Runs the completion function on a command line whose last word is being
  # typed; prints the candidates, one a line, sorted.
  complete_line() {
    (cd "$scratch" && bash --norc -c '
      . "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      _kelvane kelvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"' complete "$script" "$@") | sed '/^$/d' | sort
  }
  [ "$(complete_line kelvane -)" = "$(help_options "$kelvane")" ] ||
    fail "options completed: $(complete_line kelvane - | tr '\n' ' '); --help lists: $(help_options "$kelvane" | tr '\n' ' ')"
  [ "$(complete_line kelvane --scr)" = "--screenshot" ] || fail "--scr does not complete to --screenshot"
  [ "$(complete_line kelvane p)" = "$(printf 'pictures dir\nphotos\n' | sort)" ] ||
    fail "folders after kelvane: $(complete_line kelvane p | tr '\n' '|')"
  [ "$(complete_line kelvane --screenshot '')" = "$(printf 'photos\npictures dir\nshot.png' | sort)" ] ||
    fail "after --screenshot: $(complete_line kelvane --screenshot '' | tr '\n' '|')"
  [ -z "$(complete_line kelvane --frames '')" ] || fail "--frames offers words for a number"
  ;;
destdir)
  need cmake
  build=$(cd "$2" && pwd)
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-destdir-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "cmake --install into DESTDIR"; }
  prefix=$scratch/root/usr
  for f in bin/kelvane share/kelvane/Font.txt share/kelvane/Texture4.TGA share/kelvane/FTexture.TGA \
      share/applications/org.kelvane.Kelvane.desktop share/metainfo/org.kelvane.Kelvane.metainfo.xml \
      share/icons/hicolor/scalable/apps/org.kelvane.Kelvane.svg \
      share/icons/hicolor/256x256/apps/org.kelvane.Kelvane.png share/man/man1/kelvane.1.gz \
      share/bash-completion/completions/kelvane share/doc/kelvane/copyright share/doc/kelvane/changelog.gz; do
    [ -f "$prefix/$f" ] || fail "not installed: /usr/$f"
  done
  [ -x "$prefix/bin/kelvane" ] || fail "the installed viewer is not executable"
  # Nothing is left pointing into the build: the installed binary has no RUNPATH.
  if command -v readelf >/dev/null 2>&1 && readelf -d "$prefix/bin/kelvane" | grep -q 'R.*PATH'; then
    fail "the installed viewer keeps a RPATH/RUNPATH"
  fi
  # An unrelated working folder without data files or Path.cfg, and a small tree.
  mkdir -p "$scratch/elsewhere" "$scratch/tree/sub"
  : > "$scratch/tree/a"; : > "$scratch/tree/sub/b"
  (cd "$scratch/elsewhere" && env -u KELVANE_DATA_DIR "$prefix/bin/kelvane" \
      --screenshot shot.png --frames 2 "$scratch/tree/") >"$scratch/run.log" 2>&1 ||
    { cat "$scratch/run.log" >&2; fail "the installed viewer's screenshot run failed"; }
  [ "$(head -c 8 "$scratch/elsewhere/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the screenshot is no PNG"
  # 640 x 480 RGB is 921,600 bytes raw; a deflated frame of rooms is far less.
  size=$(wc -c <"$scratch/elsewhere/shot.png")
  [ "$size" -lt 300000 ] || fail "the screenshot takes $size bytes: not compressed"
  # The installed desktop files pass the same checks as the sources.
  "$0" desktop "$prefix/share/applications/org.kelvane.Kelvane.desktop"
  "$0" appstream "$prefix/share/metainfo/org.kelvane.Kelvane.metainfo.xml"
  "$0" man "$prefix/share/man/man1/kelvane.1.gz"
  ;;
*)
  echo "usage: $0 desktop|appstream|man|completion|destdir ARGS" >&2
  exit 2
  ;;
esac
