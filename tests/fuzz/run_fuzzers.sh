#!/usr/bin/env bash
# Runs every fuzz target of a -DABC_FUZZ=ON build for a bounded time.
#
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS
#
# Each target starts from a copy of its seed corpus in a temporary folder, so
# a run never grows the corpus kept in the repository. A run fails when the
# fuzzer reports anything: a crash, an abort from the target's own checks, a
# sanitizer report, an input slower than the time-out or an allocation or
# resident size above the limits. Failing inputs are kept in the temporary
# folder, whose path is printed. Prints one line a target and closes with
# "N passed, N failed"; exits non-zero when any target failed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD_DIR=${1:?usage: run_fuzzers.sh BUILD_DIR SECONDS}
SECONDS_EACH=${2:?usage: run_fuzzers.sh BUILD_DIR SECONDS}

TARGETS=(fuzz-picture-record fuzz-form-description fuzz-utf8)
# Limits: a record or description may not take more than this to read, nor
# ask for more memory than this in one allocation or in all.
TIMEOUT_SECONDS=5
RSS_LIMIT_MB=512
MALLOC_LIMIT_MB=256
# Longest input tried; the largest seed (a 17773-byte record) fits.
MAX_LEN=32768

WORK=$(mktemp -d "${TMPDIR:-/tmp}/abc-fuzz.XXXXXX")
# shellcheck source=tests/checks.sh
source "$HERE/../checks.sh"

find_target() {
  local dir
  for dir in "$BUILD_DIR/tests/fuzz" "$BUILD_DIR"; do
    if [[ -x $dir/$1 ]]; then
      printf '%s' "$dir/$1"
      return 0
    fi
  done
  return 1
}

# found_nothing STATUS FINDINGS ARTIFACTS LOG: the fuzzer ended by itself
# and kept no failing input; the note says where the inputs are and what
# the fuzzer reported.
found_nothing() {
  (($1 == 0 && $2 == 0)) && return 0
  NOTE="exit $1, $2 findings in $3: $(grep -E 'ERROR|SUMMARY|runtime error|deadly signal|timeout|out-of-memory' "$4" |
    head -n 5)"
  return 1
}

for target in "${TARGETS[@]}"; do
  if ! program=$(find_target "$target"); then
    check "$target is built under $BUILD_DIR" false
    continue
  fi
  corpus="$WORK/$target/corpus"
  artifacts="$WORK/$target/findings/"
  log="$WORK/$target/log"
  mkdir -p "$corpus" "$artifacts"
  cp "$HERE/corpus/$target/"* "$corpus/"
  "$program" "$corpus" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT_SECONDS" \
    -rss_limit_mb="$RSS_LIMIT_MB" -malloc_limit_mb="$MALLOC_LIMIT_MB" -max_len="$MAX_LEN" \
    -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1
  status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  findings=$(find "$artifacts" -type f | wc -l)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  corpus_size=$(find "$corpus" -type f | wc -l)
  check "$target: ${executions:-0} executions, coverage ${coverage:-?}, corpus $corpus_size inputs" \
    found_nothing "$status" "$findings" "$artifacts" "$log"
done

# The work folder is kept only when it holds findings to look at.
if ((FAILED == 0)); then rm -rf "$WORK"; fi
check_summary
