#!/usr/bin/env bash
# Builds the Debian package the way a packager does and checks it: the build
# dependencies are complete, `dpkg-buildpackage -us -uc -b` on a fresh copy of
# the tree (in a bare environment: no display, no home) builds the program
# and passes its unit tests, lintian finds nothing to warn about, and the
# package installs the program in /usr/games with its menu entry, metadata,
# manual page, copyright file and changelog; then autopkgtest runs the
# package's own tests (debian/tests) on it, installed on this machine.
#   debian_package_test.sh
# Needs dpkg-dev, debhelper, lintian, autopkgtest, the build dependencies in
# debian/control and the Depends of debian/tests/control; run as root, as
# autopkgtest installs the package.
set -uo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=tests/checks.sh
source "$source_dir/tests/checks.sh"

app_id=local.abc.abc
version=$(project_version "$source_dir")
arch=$(dpkg --print-architecture)
jobs=$(nproc)

echo "== build dependencies"
check "dpkg-checkbuilddeps is silent" \
  empty "$(dpkg-checkbuilddeps "$source_dir/debian/control" 2>&1 || echo "exit $?")"

echo "== dpkg-buildpackage"
# A fresh checkout: the files git knows of (untracked ones that are not
# ignored included, so that work not yet committed is built too), or the
# whole tree without build folders where there is no git.
src=$scratch/abc-$version
mkdir -p "$src"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [[ -e "$source_dir/$file" ]] && printf '%s\0' "$file"
    done | tar -C "$source_dir" --null -T - -cf - | tar -C "$src" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./obj-*' --exclude='./debian/abc' \
    --exclude='./debian/.debhelper' -cf - . | tar -C "$src" -xf -
fi
log=$scratch/build.log
(cd "$src" && env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent \
  DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$log" 2>&1
status=$?
check "dpkg-buildpackage -us -uc -b" ran_well "$status" "$(tail -n 40 "$log")" ||
  { check_summary; exit; }
deb=$scratch/abc_${version}_$arch.deb
check "it made abc_${version}_$arch.deb" test -f "$deb" || { check_summary; exit; }
check "dh_auto_test ran the unit tests and they passed" grep -q '^100% tests passed' "$log"
check "the long run ran shortened" grep -q 'LongRun: 600[0-9][0-9] frames' "$log"
check "the build left no warning" test -z "$(grep -E '(warning|error):' "$log")"

echo "== lintian"
changes=$scratch/abc_${version}_$arch.changes
check "lintian: no errors or warnings" no_findings lintian --fail-on error,warning "$changes"

echo "== package fields"
for field in "Package: abc" "Version: $version" "Section: games"; do
  check "control has $field" grep -qx " $field" <<<"$(dpkg-deb -I "$deb")"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-dejavu-core libfontconfig1 libfreetype6 libx11-6 libx11-xcb1 libxrandr2; do
  check "Depends names $package" grep -qE "(^|, )$package( |,|$)" <<<"$depends"
done
check "Depends names no SDL library" bash -c '! grep -qi libsdl <<<"$1"' _ "$depends"
# Resolving the dependencies against this system's packages, without installing.
check "apt-get can install it" succeeds apt-get install -s -q "$deb"

echo "== package contents"
# The sixth column is the name; a link's target follows it after "->".
listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in /usr/games/abc "/usr/share/applications/$app_id.desktop" \
  "/usr/share/metainfo/$app_id.metainfo.xml" /usr/share/man/man6/abc.6.gz \
  /usr/share/doc/abc/copyright /usr/share/doc/abc/changelog.gz \
  /usr/share/icons/hicolor/48x48/apps/abc.png /usr/share/pixmaps/abc.xpm \
  /usr/share/xscreensaver/config/abc.xml /usr/libexec/xscreensaver/abc \
  /usr/share/applications/screensavers/abc.desktop; do
  check "package holds $file" grep -qx ".$file" <<<"$listing"
done
check "nothing in /usr/bin" test -z "$(grep '^\./usr/bin/' <<<"$listing")"
check "no shared object in the package" test -z "$(grep '\.so' <<<"$listing")"
root=$scratch/root
check "dpkg -x" succeeds dpkg -x "$deb" "$root" || { check_summary; exit; }
# xscreensaver looks for its screensavers' programs in its own folder.
check "xscreensaver's folder links to /usr/games/abc" \
  test "$(readlink -f "$root/usr/libexec/xscreensaver/abc")" = "$root/usr/games/abc"
check "menu entry starts /usr/games/abc" \
  grep -qx 'Exec=/usr/games/abc' "$root/usr/share/applications/$app_id.desktop"
check "mate-screensaver's theme entry starts the program from xscreensaver's folder" \
  grep -qx 'Exec=/usr/libexec/xscreensaver/abc --root' "$root/usr/share/applications/screensavers/abc.desktop"
check "copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/abc/copyright"
for license in Expat OFL-1.1; do
  check "copyright file holds the $license licence" \
    grep -qx "License: $license" "$root/usr/share/doc/abc/copyright"
done
# The packaged program loads its libraries and answers; without a display
# it explains itself and exits with 1.
check "unpacked abc --version prints abc $version" \
  test "$(env -u DISPLAY "$root/usr/games/abc" --version)" = "abc $version"
stderr=$(env -u DISPLAY "$root/usr/games/abc" 2>&1 >/dev/null)
status=$?
check "unpacked abc exits with 1 without a display (got $status)" test "$status" -eq 1
check "unpacked abc says it has no display" grep -qi "display" <<<"$stderr"

echo "== autopkgtest"
# The null runner tests on this machine itself: it installs the package
# and the tests' Depends (present already when setup.sh installed the test
# packages, so nothing comes from the network) and leaves them installed.
# The package goes again afterwards, unless it was installed before.
installed_before=$(dpkg-query -W -f '${Status}' abc 2>/dev/null)
autopkgtest --output-dir "$scratch/autopkgtest" "$deb" "$src/" -- null >"$scratch/autopkgtest.log" 2>&1
status=$?
summary=$(cat "$scratch/autopkgtest/summary" 2>/dev/null)
check "autopkgtest on the package" ran_well "$status" "$(tail -n 30 "$scratch/autopkgtest.log")"
check "its test installed-piece passed: ${summary//$'\n'/; }" \
  grep -qE '^installed-piece +PASS' <<<"$summary"
if [[ $installed_before != "install ok installed" ]]; then
  dpkg --purge abc >"$scratch/purge.log" 2>&1
fi
check "the machine is left as it was: abc installed only if it was before" \
  test "$(dpkg-query -W -f '${Status}' abc 2>/dev/null)" = "$installed_before"
check "autopkgtest's dependency package is gone" \
  test -z "$(dpkg-query -W -f '${Status}' autopkgtest-satdep 2>/dev/null | grep installed)"

check_summary
