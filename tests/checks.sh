# shellcheck shell=bash
# Check helpers for the frame exporter, install and Debian package tests
# (exporter_test.sh, packaging_test.sh, debian_package_test.sh); the desktop
# tests have theirs in desktop/lib.sh. Source from bash.
#
#   pass NAME / fail NAME [DETAILS]   count and print one check
#   expect NAME CMD [ARGS...]         passes when CMD succeeds; shows its output when not
#   finish                            prints the counts and exits, non-zero when a check failed
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1${2:+: $2}"; }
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

# The version the project states in its top-level CMakeLists.txt.
project_version() {
  sed -nE 's/^project\(abc VERSION ([0-9.]+) .*/\1/p' "$1/CMakeLists.txt"
}
