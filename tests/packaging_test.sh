#!/usr/bin/env bash
# Checks what `cmake --install` puts in a prefix: the program and its command
# line, the menu entry, the AppStream metadata, the icons, the manual page
# and the licence texts, and that the version is the same everywhere it is
# written. The Debian package has its own test (debian_package_test.sh).
#   packaging_test.sh BUILD_DIR
# Needs desktop-file-utils, appstream, man-db, groff-base, file and imagemagick.
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1" ]]; then
  echo "usage: packaging_test.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=tests/checks.sh
source "$source_dir/tests/checks.sh"

app_id=local.abc.abc
version=$(project_version "$source_dir")
icon_sizes=(16 22 24 32 48 64 128 256)
# Width of the white frame at each size. The 32 x 32 original has a frame one
# pixel wide; nearest-neighbour scaling keeps at least one pixel on every side
# and otherwise scales it with the picture, rounding 1.5 up to 2 at 48 x 48.
declare -A frame_px=([16]=1 [22]=1 [24]=1 [32]=1 [48]=2 [64]=2 [128]=4 [256]=8)
# A display that does not exist: a program that tried to open it would fail.
no_such_display=:987

# The files an installation holds, relative to its prefix.
installed_files=(bin/abc "share/applications/$app_id.desktop"
  share/applications/screensavers/abc.desktop
  "share/metainfo/$app_id.metainfo.xml" share/xscreensaver/config/abc.xml
  share/pixmaps/abc.xpm share/doc/abc/LICENSE share/doc/abc/LICENSE-fonts.txt)
for size in "${icon_sizes[@]}"; do
  installed_files+=("share/icons/hicolor/${size}x${size}/apps/abc.png")
done

check "build the program and its packaging files" \
  succeeds cmake --build "$build" --target abc abc-packaging-files || { check_summary; exit; }

echo "== cmake --install"
prefix=$scratch/prefix
check "cmake --install" succeeds cmake --install "$build" --prefix "$prefix" || { check_summary; exit; }
for file in "${installed_files[@]}"; do
  check "installed $file" test -f "$prefix/$file"
done
check "bin/abc is executable" test -x "$prefix/bin/abc"
# The program is one executable: no module or library of its own beside it.
check "no shared object installed" test -z "$(find "$prefix" -name '*.so*')"
man_page=$(compgen -G "$prefix/share/man/man6/abc.6*" | head -n 1)
check "installed the manual page in section 6" test -n "$man_page"

echo "== command line"
abc=$prefix/bin/abc
# run_abc ARGS...: sets status, stdout and stderr of one run.
run_abc() {
  stdout=$(DISPLAY=$no_such_display "$abc" "$@" 2>"$scratch/stderr")
  status=$?
  stderr=$(cat "$scratch/stderr")
}
# --help answers whatever follows it, as GNU programs do.
for args in "--help" "--help extra" "--help --bogus" "-h --window-id"; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run_abc $args
  check "$args exits with 0 without a display (got $status)" test "$status" -eq 0
  check "$args prints the usage on stdout" grep -q '^Usage: abc' <<<"$stdout"
  check "$args writes nothing on stderr" test -z "$stderr"
done
run_abc --version
check "--version exits with 0 without a display (got $status)" test "$status" -eq 0
check "--version prints 'abc $version'" test "$stdout" = "abc $version"
# Wrong command lines: the arguments|what the line on stderr names. Each
# exits with 2, before the display is opened.
usage_errors=(
  "--bogus|'--bogus'"
  "-x|'-x'"
  "extra|'extra'"
  "--bogus --help|'--bogus'"
  "--window-id|'--window-id' needs a window id"
  "--window-id=|'--window-id' needs a window id"
  "--root -window-id|'-window-id' needs a window id"
)
for entry in "${usage_errors[@]}"; do
  IFS='|' read -r args named <<<"$entry"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run_abc $args
  check "$args exits with 2 (got $status)" test "$status" -eq 2
  check "$args: one line on stderr naming it and --help" \
    test "$(wc -l <<<"$stderr")" -eq 1 -a -n "$(grep -F -- "$named" <<<"$stderr" | grep -F -- --help)"
  check "$args: nothing on stdout" test -z "$stdout"
done
# A window id to draw in that is none: one line naming it, exit code 1,
# before the display is opened.
for bad in zz 0 0x; do
  run_abc --window-id "$bad"
  check "--window-id '$bad' exits with 1 (got $status)" test "$status" -eq 1
  check "--window-id '$bad': one line on stderr naming it" \
    test "$(wc -l <<<"$stderr")" -eq 1 -a -n "$(grep -F -- "'$bad' is not a window id" <<<"$stderr")"
done
# Without arguments it starts and looks for a display; without one it
# explains itself and exits with 1.
stderr=$(env -u DISPLAY "$abc" 2>&1 >/dev/null)
status=$?
check "no arguments and no display: exit 1 (got $status)" test "$status" -eq 1
check "no arguments and no display: says so" grep -qi "display" <<<"$stderr"

echo "== menu entry"
desktop=$prefix/share/applications/$app_id.desktop
check "desktop-file-validate accepts it" succeeds desktop-file-validate "$desktop"
# Lines the entry must hold as they are; Comment[fr] is the French comment.
desktop_lines=("Type=Application" "Name=abc" "Exec=$prefix/bin/abc" "Icon=abc" "Terminal=false"
  "StartupWMClass=abc")
for line in "${desktop_lines[@]}"; do
  check "entry has $line" grep -qxF -- "$line" "$desktop"
done
check "entry has an English comment" grep -qE '^Comment=.+' "$desktop"
check "entry has a French comment" grep -qE '^Comment\[fr\]=.+' "$desktop"
check "entry is filed under Game and Amusement" \
  grep -qE '^Categories=(.*;)?Game;(.*;)?Amusement;' "$desktop"
# A prefix with a space: Exec quotes the program's path.
spaced="$scratch/with space"
if check "cmake --install into a prefix with a space" succeeds cmake --install "$build" --prefix "$spaced"; then
  check "with a space in the prefix, Exec quotes the path" \
    grep -qxF "Exec=\"$spaced/bin/abc\"" "$spaced/share/applications/$app_id.desktop"
  check "with a space in the prefix, desktop-file-validate accepts it" \
    succeeds desktop-file-validate "$spaced/share/applications/$app_id.desktop"
  check "with a space in the prefix, the theme entry quotes the path" \
    grep -qxF "Exec=\"$spaced/libexec/xscreensaver/abc\" --root" \
    "$spaced/share/applications/screensavers/abc.desktop"
  check "with a space in the prefix, desktop-file-validate accepts the theme entry" \
    succeeds desktop-file-validate "$spaced/share/applications/screensavers/abc.desktop"
fi

echo "== screensaver settings"
saver=$prefix/share/xscreensaver/config/abc.xml
check "the screensaver's settings name it abc" grep -q '<screensaver name="abc"' "$saver"
check "the screensaver's settings start it with --root" grep -qF '<command arg="--root"/>' "$saver"
check "the screensaver's settings describe it" grep -q '<_description>' "$saver"
# The three ways to fill the screen, smooth by default (no argument).
check "the screensaver's settings offer filling smoothly by default" \
  grep -qE '<option id="fill" _label="[^"]+"/>' "$saver"
check "the screensaver's settings offer whole pixels" grep -qF 'arg-set="--scale 4"' "$saver"
check "the screensaver's settings offer the actual size" grep -qF 'arg-set="--scale 1"' "$saver"
# The screensavers run programs from their own folders only: a relative
# link there names the program.
check "libexec/xscreensaver/abc is a relative link to bin/abc" \
  test "$(readlink "$prefix/libexec/xscreensaver/abc")" = ../../bin/abc
check "the link runs the program" test "$("$prefix/libexec/xscreensaver/abc" --version)" = "abc $version"
# mate-screensaver's themes: entries of the Screensaver category in
# applications/screensavers/, started with the window in XSCREENSAVER_WINDOW.
theme=$prefix/share/applications/screensavers/abc.desktop
check "desktop-file-validate accepts the theme entry" succeeds desktop-file-validate "$theme"
for line in "Type=Application" "Name=abc" "Exec=$prefix/libexec/xscreensaver/abc --root" \
  "Categories=Screensaver;" \
  "OnlyShowIn=MATE;" "Terminal=false"; do
  check "theme entry has $line" grep -qxF -- "$line" "$theme"
done

echo "== AppStream metadata"
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
check "appstreamcli validate --no-net: no errors or warnings" \
  no_findings appstreamcli validate --no-net "$metainfo"
check "appstreamcli validate-tree --no-net: no errors or warnings" \
  no_findings appstreamcli validate-tree --no-net "$prefix"
# first_match PATTERN: the first group of the first line of the metadata that matches.
first_match() { sed -nE "s|.*$1.*|\\1|p" "$metainfo" | head -n 1; }
check "component id is $app_id" test "$(first_match '<id>([^<]+)</id>')" = "$app_id"
check "launchable is the installed menu entry" \
  test "$(first_match '<launchable type="desktop-id">([^<]+)</launchable>')" = "$app_id.desktop"
check "newest release is $version" \
  test "$(first_match '<release version="([^"]+)"')" = "$version"
for element in name summary description content_rating screenshot project_license; do
  check "metadata has <$element>" grep -q "<${element}[ >/]" "$metainfo"
done

echo "== manual page"
if [[ -n "$man_page" ]]; then
  page_text() { if [[ $man_page == *.gz ]]; then zcat "$man_page"; else cat "$man_page"; fi; }
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
  check "man renders it without warnings" empty "$out"
  check "groff -ww renders it without warnings" empty "$(page_text | groff -man -ww -z 2>&1)"
  rendered=$(page_text | LC_ALL=C.UTF-8 MANWIDTH=80 man -l - 2>/dev/null)
  check "it is page abc(6) of abc $version" grep -q "^\.TH ABC 6 [0-9-]* \"abc $version\"" <(page_text)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" ENVIRONMENT FILES; do
    check "section $section" grep -qx "$section" <<<"$rendered"
  done
  for words in "no arguments" "keeps no settings" DISPLAY Escape F1 --help --version "status 2" \
    --root --window-id XSCREENSAVER_WINDOW XSECURELOCK_SAVER mate-screensaver SIGUSR1; do
    check "page mentions $words" grep -qF -- "$words" <<<"$(tr -s ' \n' ' ' <<<"$rendered")"
  done
  check "page names -window-id, with one dash" grep -qE -- '(^| )-window-id ' <<<"$rendered"
fi

echo "== icons"
for size in "${icon_sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/abc.png
  [[ -f $png ]] || continue
  check "${size}x${size} icon is a ${size} x ${size} PNG" \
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
  check "${size}x${size} icon is red in a white frame ${frame_px[$size]} px wide" empty "$bad"
done

echo "== one version everywhere"
changelog_version=$(sed -nE '1s/^abc \(([^)]+)\).*/\1/p' "$source_dir/debian/changelog")
check "debian/changelog's newest entry is $version (got $changelog_version)" \
  test "$changelog_version" = "$version"

check_summary
