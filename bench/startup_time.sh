#!/usr/bin/env bash
# How long abc takes to show its main window, from exec until the window is
# mapped and viewable on a real X server (Xvfb, 24-bit, with openbox).
#
#   bench/startup_time.sh BUILD_DIR [RUNS]
#
# Each run is timed by abc-startup-probe, which connects to the X server,
# notes the time, starts abc, and asks the server every millisecond (from
# within its own connection, without starting a process a look) whether a
# window named "abc" is viewable; the time of the first yes is the start-up
# time (10 s deadline). The program is then ended with SIGTERM, and the next
# run starts on the same server. Prints every run and the median of RUNS (7
# by default) against the goal of 40 ms; exits 1 when the median misses it.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/../tests/desktop/lib.sh"

BUILD_DIR=${1:?usage: startup_time.sh BUILD_DIR [RUNS]}
RUNS=${2:-7}
ABC=$(find_program abc) || exit 2
PROBE=$(find_program abc-startup-probe) || exit 2

DEPTH=24
DEADLINE_MS=10000
GOAL_MS=40
EXIT_SECONDS=5

desktop_start "$DEPTH" || exit 2

gone() { ! kill -0 "$1" 2>/dev/null; }

times_ms=()
for ((run = 1; run <= RUNS; run++)); do
  if ! result=$("$PROBE" abc "$DEADLINE_MS" "$ABC" 2>"$(desktop_tmp)/abc-$run.log"); then
    echo "run $run: the main window did not appear within $((DEADLINE_MS / 1000)) s" >&2
    exit 1
  fi
  ms=${result% *}
  pid=${result#* }
  desktop_track "$pid"
  kill -TERM "$pid" 2>/dev/null
  wait_until "$EXIT_SECONDS" gone "$pid"
  printf 'run %d: %s ms\n' "$run" "$ms"
  times_ms+=("$ms")
done

printf '%s\n' "${times_ms[@]}" | sort -n | awk -v goal="$GOAL_MS" '
  { t[NR] = $1 }
  END {
    median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "start-up to viewable main window: median %.1f ms over %d runs (min %.1f, max %.1f); goal < %d ms: %s\n",
      median, NR, t[1], t[NR], goal, median < goal ? "met" : "MISSED"
    exit median < goal ? 0 : 1
  }'
