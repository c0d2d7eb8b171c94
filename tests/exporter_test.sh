#!/usr/bin/env bash
# Checks the frame exporter from the outside: bad arguments get the usage
# message and exit code 2 without making the output folder, and good runs
# write exactly the frames they report in their last line.
#
#   tests/exporter_test.sh BUILD_DIR
#
# Prints one line a check and closes with "N passed, N failed"; exits
# non-zero when any check failed.
set -u

BUILD_DIR=${1:?usage: exporter_test.sh BUILD_DIR}
EXPORTER=$BUILD_DIR/tools/abc-frames
if [[ ! -x $EXPORTER ]]; then
  echo "abc-frames not found under $BUILD_DIR/tools" >&2
  exit 1
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=tests/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# Runs the exporter; leaves its exit code, standard output and standard
# error in $code, $WORK/out and $WORK/err.
run() {
  "$EXPORTER" "$@" >"$WORK/out" 2>"$WORK/err"
  code=$?
}

# The last line of the run's standard output.
last_line() { tail -n 1 "$WORK/out"; }

# refused OUT_DIR: the run exited with 2 and the usage, and made no OUT_DIR.
refused() {
  if [[ $code -ne 2 ]]; then
    NOTE="exit code $code, not 2"
  elif ! grep -q '^usage: abc-frames' "$WORK/err"; then
    NOTE="no usage message"
  elif [[ -e $1 ]]; then
    NOTE="the output folder was made"
  else
    return 0
  fi
  return 1
}

# wrote LAST COUNT OUT_DIR: the run exited with 0, said LAST last and wrote
# COUNT frames, the last of them numbered COUNT - 1.
wrote() {
  local last=$1 count=$2 out_dir=$3 written
  written=$(find "$out_dir" -name 'frame-*.png' 2>/dev/null | wc -l)
  if [[ $code -ne 0 ]]; then
    NOTE="exit code $code: $(cat "$WORK/err")"
  elif [[ $(last_line) != "$last" ]]; then
    NOTE="last line '$(last_line)', not '$last'"
  elif [[ $written -ne $count || ! -f $(printf '%s/frame-%05d.png' "$out_dir" $((count - 1))) ]]; then
    NOTE="$written frames written, not $count"
  else
    return 0
  fi
  return 1
}

# Bad arguments, one a line: a name, then the arguments after the program
# name. OUT stands for a folder that must not be made.
bad_cases=(
  "no arguments|"
  "seed missing|--out OUT --frames 1"
  "out missing|--seed 1 --frames 1"
  "value missing at the end|--out OUT --frames 1 --seed"
  "seed not a number|--seed abc --out OUT --frames 1"
  "seed negative|--seed -1 --out OUT --frames 1"
  "seed above 32 bits|--seed 4294967296 --out OUT --frames 1"
  "seed with trailing text|--seed 12x --out OUT --frames 1"
  "frames zero|--seed 1 --out OUT --frames 0"
  "frames not a number|--seed 1 --out OUT --frames many"
  "unknown format|--seed 1 --out OUT --frames 1 --format rgb999"
  "unknown option|--seed 1 --out OUT --frames 1 --colour red"
  "key item without code|--seed 1 --out OUT --frames 1 --keys 3:up"
  "key item with a bad kind|--seed 1 --out OUT --frames 1 --keys 3:left:37"
  "key item with a bad frame|--seed 1 --out OUT --frames 1 --keys x:up:27"
  "key code above 16 bits|--seed 1 --out OUT --frames 1 --keys 3:up:65536"
  "empty key item|--seed 1 --out OUT --frames 1 --keys 3:up:27,,4:up:27"
  "no end without frames|--seed 1 --out OUT"
  "escape pressed but not released|--seed 1 --out OUT --keys 2:down:27"
)

for entry in "${bad_cases[@]}"; do
  name=${entry%%|*}
  args=${entry#*|}
  out_dir=$WORK/bad-out
  rm -rf "$out_dir"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run ${args//OUT/$out_dir}
  check "$name" refused "$out_dir"
done

# Good runs: name, expected last line, expected frame count, arguments.
good_cases=(
  "three frames|frames 3 ended no|3|--seed 1234 --out OUT --frames 3"
  "16-bit desktop|frames 2 ended no|2|--seed 7 --out OUT --frames 2 --format rgb565"
  "stops at the frame limit while leaving|frames 5 ended no|5|--seed 1234 --out OUT --frames 5 --keys 1:up:27"
)
for entry in "${good_cases[@]}"; do
  IFS='|' read -r name last count args <<<"$entry"
  out_dir=$WORK/good-out
  rm -rf "$out_dir"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run ${args//OUT/$out_dir}
  check "$name" wrote "$last" "$count" "$out_dir"
done

# A run that ends by itself: Escape released before the first frame. The
# count in the last line is the number of files written (none written would
# fail too: there is no frame -1).
out_dir=$WORK/ending
run --seed 1234 --out "$out_dir" --keys 0:up:27
written=$(find "$out_dir" -name 'frame-*.png' | wc -l)
check "program ends after the leave sequence ($written frames)" \
  wrote "frames $written ended yes" "$written" "$out_dir"

check_summary
