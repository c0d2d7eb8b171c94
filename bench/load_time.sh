#!/usr/bin/env bash
# How long the program takes to be loaded, before it can do anything: the
# time from exec to exit of three commands, each run many times back to back
# by hyperfine (no shell in between), with their medians.
#
#   bench/load_time.sh BUILD_DIR [RUNS] [BUSY_PROCESSES]
#
#   floor       /bin/true: exec and exit of a program that maps only the C
#               library, which no program can go below
#   answer      abc --version: the program and all its shared libraries
#               loaded and relocated, the command line read, one line written
#   no display  abc with DISPLAY unset: the whole process as a user meets it
#               when it cannot start (it looks for the display, says why it
#               cannot open one, and exits with 1)
#
# "answer" less "floor" is what loading the program costs. Then
# abc-signal-window (bench/abc_signal_window.cpp) sends SIGTERM to
# `abc --version` at delays from 0 on, WINDOW_RUNS times a delay, and prints
# the delay from which no run was killed by it: the time after exec during
# which a signal finds none of the program's handlers in place (see
# session_signals.h). RUNS (300 by default) are timed after 20 unmeasured
# ones. With BUSY_PROCESSES, that many busy loops (`yes >/dev/null`) run
# meanwhile, so that the figures are those of a loaded machine. Prints the
# median, mean and range of each command's wall-clock time, and the mean CPU
# time it took (user and system; unlike the wall-clock time, hardly changed
# by other processes), in milliseconds. Needs hyperfine.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/../tests/desktop/lib.sh"

BUILD_DIR=${1:?usage: load_time.sh BUILD_DIR [RUNS] [BUSY_PROCESSES]}
RUNS=${2:-300}
BUSY_PROCESSES=${3:-0}
ABC=$(find_program abc) || exit 2
SIGNAL_WINDOW=$(find_program abc-signal-window) || exit 2
WARMUP_RUNS=20
WINDOW_RUNS=20
FLOOR_PROGRAM=/bin/true

if ! command -v hyperfine >/dev/null; then
  echo "load_time: hyperfine is missing (Debian: hyperfine)" >&2
  exit 2
fi

busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
}
trap 'stop_busy; desktop_exit' EXIT
for ((i = 0; i < BUSY_PROCESSES; i++)); do
  yes >/dev/null &
  busy_pids+=("$!")
done

results=$(desktop_tmp)/load_time.json
# The failing start exits with 1 by design; -i keeps it measured.
if ! env -u DISPLAY hyperfine -N -i --style none --runs "$RUNS" --warmup "$WARMUP_RUNS" \
  --export-json "$results" \
  -n floor "$FLOOR_PROGRAM" \
  -n answer "$ABC --version" \
  -n "no display" "$ABC" >/dev/null; then
  echo "load_time: hyperfine failed" >&2
  exit 2
fi
echo "$(nproc) processors, load average $(cut -d ' ' -f 1-3 /proc/loadavg), $BUSY_PROCESSES busy loops"
jq -r '.results[] | [.command, .median, .mean, .min, .max, .user + .system] | @tsv' "$results" |
  awk -F '\t' -v runs="$RUNS" '
    { printf "%-11s median %6.2f ms  mean %6.2f  min %6.2f  max %7.2f  CPU %5.2f ms  (%d runs)\n",
        $1, $2 * 1000, $3 * 1000, $4 * 1000, $5 * 1000, $6 * 1000, runs
      median[$1] = $2 * 1000; cpu[$1] = $6 * 1000 }
    END { printf "loading the program: %.2f ms, of which CPU %.2f ms (answer less floor)\n",
            median["answer"] - median["floor"], cpu["answer"] - cpu["floor"] }'
"$SIGNAL_WINDOW" "$WINDOW_RUNS" "$ABC" --version | tail -n 1
