#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests in a
# normal, a sanitizer and a clang build, the install and the Debian package,
# the desktop tests under Xvfb and openbox, the screensaver hosts, the
# window managers' matrix, monitors and screen sizes, the help windows'
# memory and the error box. Every build here treats warnings as errors.
# tests/README.md maps each behaviour to the check that holds it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" test
jobs=$(nproc)

build() {  # build DIR [cmake options...]; warnings are errors here
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DABC_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
}

echo "== test helpers, each defined once"
bash "$root/tests/helpers_defined_once.sh"

echo "== unit tests"
build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The long run (a million frames) goes alone, with a longer time limit.
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure -E '^LongRun\.'
ctest --test-dir "$root/build" --output-on-failure -R '^LongRun\.' --timeout 3600

echo "== frame exporter"
bash "$root/tests/exporter_test.sh" "$root/build"

echo "== install"
bash "$root/tests/packaging_test.sh" "$root/build"

echo "== Debian package"
bash "$root/tests/debian_package_test.sh"

echo "== unit tests with address and undefined-behaviour sanitizers"
build "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DABC_SANITIZE=ON -DABC_BENCH=OFF
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure

echo "== the whole tree built with clang, and its unit tests"
CC=clang CXX=clang++ build "$root/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The long run has had its million frames in the first build; here 60,000
# frames (both of its memory samples) check the clang build's frames for a
# few seconds instead of two minutes.
ABC_LONG_RUN_FRAMES=60000 ctest --test-dir "$root/build-clang" -j "$jobs" --output-on-failure

echo "== desktop tests"
bash "$root/tests/desktop/backend_smoke.sh" "$root/build"
if [[ -f "$root/tests/desktop/abc_desktop.sh" ]]; then
  bash "$root/tests/desktop/abc_desktop.sh" "$root/build"
  echo "== desktop session with sanitizers"
  bash "$root/tests/desktop/abc_desktop.sh" "$root/build-asan" 24
fi

echo "== faults on the desktop"
bash "$root/tests/desktop/faults.sh" "$root/build"
bash "$root/tests/desktop/faults.sh" "$root/build-asan" 24

echo "== the piece in screensavers' windows"
bash "$root/tests/desktop/screensaver_hosts.sh" "$root/build"

echo "== desktop matrix: window managers and Wayland compositors"
bash "$root/tests/desktop/desktop_matrix.sh" "$root/build"

echo "== monitors and a screen that changes size"
bash "$root/tests/desktop/monitors.sh" "$root/build"

echo "== what a hundred help displays hold, and a resized help window"
bash "$root/tests/desktop/help_windows.sh" "$root/build"

echo "== the error box"
bash "$root/tests/desktop/error_box.sh" "$root/build"

echo "== fuzzing"
CC=clang CXX=clang++ build "$root/build-fuzz" -DABC_FUZZ=ON -DABC_BENCH=OFF -DABC_TESTS=OFF
bash "$root/tests/fuzz/run_fuzzers.sh" "$root/build-fuzz" 20
echo "== all tests passed"
