#!/usr/bin/env bash
# Installs the Debian 12 packages a set-up needs, if any are missing.
#   setup.sh run   what building and running the piece needs
#   setup.sh test  that, and what the tests need
# As root it uses apt-get; otherwise sudo without a password; failing both it
# prints the exact apt-get line to run and stops.
set -euo pipefail

run_packages=(
  g++ cmake ninja-build pkg-config
  libx11-dev libx11-xcb-dev libxext-dev libxrandr-dev libxrender-dev libfreetype-dev libfontconfig-dev libpng-dev
  fonts-dejavu-core
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  xvfb openbox xdotool x11-utils x11-apps wmctrl imagemagick libxfixes-dev faketime
  clang libclang-rt-14-dev desktop-file-utils man-db groff-base dpkg-dev file
  xfwm4 metacity kwin-x11 icewm fluxbox awesome i3-wm twm dbus-daemon
  spectrwm xmonad evilwm herbstluftwm dzen2 xfonts-base lwm ratpoison afterstep aewm++
  mutter sway kwin-wayland weston xwayland x11-xserver-utils jq
  appstream build-essential debhelper lintian
  xscreensaver xscreensaver-data-extra xsecurelock mate-screensaver libglib2.0-bin
  autopkgtest xauth hyperfine
)

packages=("${run_packages[@]}")
if [[ "${1:-run}" == test ]]; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo_cmd=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo_cmd=(sudo)
else
  echo "abc: these Debian packages are missing: ${missing[*]}" >&2
  echo "abc: install them as root with:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "abc: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q >/dev/null
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
