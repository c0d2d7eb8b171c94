#!/usr/bin/env bash
# Checks what `cmake --install` puts in a prefix and what `cpack -G DEB` puts
# in the Debian package: the program, the menu entry, the icons, the manual
# page and the licence texts, the package's fields and dependencies, and that
# the packaged program starts far enough to find it has no display.
#   packaging_test.sh BUILD_DIR
# Needs desktop-file-utils, man-db, groff-base, dpkg-dev, file and imagemagick.
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1" ]]; then
  echo "usage: packaging_test.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1${2:+: $2}"; }
# expect NAME COMMAND...: passes when the command succeeds; shows its output when not.
expect() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then pass "$name"; else fail "$name" "$out"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
  exit
}

icon_sizes=(16 22 24 32 48 64 128 256)
# Width of the white frame at each size. The 32 x 32 original has a frame one
# pixel wide; nearest-neighbour scaling keeps at least one pixel on every side
# and otherwise scales it with the picture, rounding 1.5 up to 2 at 48 x 48.
declare -A frame_px=([16]=1 [22]=1 [24]=1 [32]=1 [48]=2 [64]=2 [128]=4 [256]=8)

# The files an installation holds, relative to its prefix.
installed_files=(bin/abc share/applications/abc.desktop share/pixmaps/abc.xpm
  share/doc/abc/LICENSE share/doc/abc/LICENSE-fonts.txt)
for size in "${icon_sizes[@]}"; do
  installed_files+=("share/icons/hicolor/${size}x${size}/apps/abc.png")
done

if ! out=$(cmake --build "$build" --target abc abc-packaging-files 2>&1); then
  fail "build the program and its packaging files" "$out"
  finish
fi

echo "== cmake --install"
prefix=$scratch/prefix
if ! out=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  fail "cmake --install" "$out"
  finish
fi
for file in "${installed_files[@]}"; do
  expect "installed $file" test -f "$prefix/$file"
done
expect "bin/abc is executable" test -x "$prefix/bin/abc"
man_page=$(compgen -G "$prefix/share/man/man6/abc.6*" | head -n 1)
expect "installed the manual page in section 6" test -n "$man_page"

echo "== menu entry"
desktop=$prefix/share/applications/abc.desktop
expect "desktop-file-validate accepts it" desktop-file-validate "$desktop"
# Lines the entry must hold as they are; Comment[fr] is the French comment.
desktop_lines=("Type=Application" "Name=abc" "Exec=abc" "Icon=abc" "Terminal=false"
  "StartupWMClass=abc")
for line in "${desktop_lines[@]}"; do
  expect "entry has $line" grep -qx -- "$line" "$desktop"
done
expect "entry has an English comment" grep -qE '^Comment=.+' "$desktop"
expect "entry has a French comment" grep -qE '^Comment\[fr\]=.+' "$desktop"
expect "entry is filed under Game and Amusement" \
  grep -qE '^Categories=(.*;)?Game;(.*;)?Amusement;' "$desktop"

echo "== manual page"
if [[ -n "$man_page" ]]; then
  page_text() { if [[ $man_page == *.gz ]]; then zcat "$man_page"; else cat "$man_page"; fi; }
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
  if [[ -z "$out" ]]; then pass "man renders it without warnings"; else fail "man warnings" "$out"; fi
  out=$(page_text | groff -man -ww -z 2>&1)
  if [[ -z "$out" ]]; then pass "groff -ww renders it without warnings"; else fail "groff warnings" "$out"; fi
  rendered=$(page_text | LC_ALL=C.UTF-8 MANWIDTH=80 man -l - 2>/dev/null)
  expect "it is page abc(6)" grep -q '^\.TH ABC 6 ' <(page_text)
  for section in NAME SYNOPSIS DESCRIPTION KEYS "EXIT STATUS" ENVIRONMENT FILES; do
    expect "section $section" grep -qx "$section" <<<"$rendered"
  done
  for words in "no arguments" "keeps no settings" DISPLAY Escape F1; do
    expect "page mentions $words" grep -q "$words" <<<"$(tr -s ' \n' ' ' <<<"$rendered")"
  done
fi

echo "== icons"
for size in "${icon_sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/abc.png
  [[ -f $png ]] || continue
  expect "${size}x${size} icon is a ${size} x ${size} PNG" \
    grep -q "PNG image data, $size x $size," <<<"$(file -b "$png")"
  # One "R G B" line a pixel, rows top first; every pixel within the frame
  # must be white and every other pixel pure red.
  bad=$(convert "$png" -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v n="$size" -v b="${frame_px[$size]}" '
      { x = (NR - 1) % n; y = int((NR - 1) / n)
        edge = x; if (y < edge) edge = y; if (n - 1 - x < edge) edge = n - 1 - x
        if (n - 1 - y < edge) edge = n - 1 - y
        want = edge < b ? "255 255 255" : "255 0 0"
        got = $1 " " $2 " " $3
        if (got != want && wrong++ < 3) printf "(%d,%d) is %s, not %s; ", x, y, got, want }
      END { if (NR != n * n) printf "%d pixels, not %d", NR, n * n }')
  if [[ -z "$bad" ]]; then
    pass "${size}x${size} icon is red in a white frame ${frame_px[$size]} px wide"
  else
    fail "${size}x${size} icon pixels" "$bad"
  fi
done

echo "== Debian package"
rm -f "$build"/abc_*.deb
if ! out=$(cd "$build" && cpack -G DEB 2>&1); then
  fail "cpack -G DEB" "$out"
  finish
fi
deb=$(compgen -G "$build/abc_*.deb" | head -n 1)
if [[ -z "$deb" ]]; then
  fail "cpack made abc_*.deb" "$out"
  finish
fi
pass "cpack made $(basename "$deb")"
info=$(dpkg-deb -I "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
for field in "Package: abc" "Section: games" "Maintainer: abc developers <abc@localhost>"; do
  expect "control has $field" grep -qx " $field" <<<"$info"
done
expect "control has a description" test -n "$(dpkg-deb -f "$deb" Description)"
for package in libsdl2-2.0-0 fonts-dejavu-core libfontconfig1 libfreetype6 libx11-6; do
  expect "Depends names $package" grep -qE "(^|, )$package( |,|$)" <<<"$depends"
done
# Resolving the dependencies against this system's packages, without installing.
expect "apt-get can install it" apt-get install -s -q "$deb"

listing=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
packaged_files=("${installed_files[@]}" "share/man/man6/$(basename "${man_page:-abc.6.gz}")")
for file in "${packaged_files[@]}"; do
  expect "package holds /usr/$file" grep -qx "./usr/$file" <<<"$listing"
done

root=$scratch/root
if ! out=$(dpkg -x "$deb" "$root" 2>&1); then
  fail "dpkg -x" "$out"
  finish
fi
# The packaged program must load its libraries and reach the point where it
# looks for a display; without one it explains itself and exits with 1.
stderr=$(cd "$root" && env -u DISPLAY ./usr/bin/abc 2>&1 >/dev/null)
status=$?
expect "unpacked abc exits with 1 without a display (got $status)" test "$status" -eq 1
expect "unpacked abc says it has no display" grep -qi "display" <<<"$stderr"

finish
