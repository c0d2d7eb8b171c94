#!/usr/bin/env bash
# What the running program costs its user: CPU share and peak memory of the
# real abc on a real X server (Xvfb, 24-bit, with openbox), hint and help
# window included.
#
#   [SCREEN=WIDTHxHEIGHT] [SCALE=N] bench/cpu_usage.sh BUILD_DIR [SECONDS] [SETTLE_SECONDS]
#
# Starts the X server and the window manager, starts abc, waits until its
# main window is on the screen (start-up is over), and then measures for
# SECONDS (10 by default): F1 is pressed once, 1 s in, so the help window
# opens and closes during the measurement, and the hint comes and goes (2 s
# to 7 s after start-up). With SETTLE_SECONDS the measurement starts that
# long after start-up instead: 26 s lets the letters make their first whole
# turn, during which the turned draws learn each angle, so that what is
# measured is the steady state. CPU time is read from /proc/PID/stat (user +
# system, all threads) and from the scheduler (nanoseconds, all threads)
# at both ends of the measurement, for abc and for
# Xvfb, which does the drawing work of every frame abc sends it; what the
# user pays is the two together. Peak resident memory is abc's VmHWM from
# /proc/PID/status at the end. SCREEN sets the X server's screen size
# (1024x768 by default): the backdrop covers it, and memory must not grow
# with it. SCALE starts the piece with --scale N (the main window N times
# larger, each frame pixel an N x N square); run it with SCALE=1 and SCALE=2
# on SCREEN=3840x2160 back to back to compare the two.
#
# Ends with the figures and a verdict against the goals: abc and Xvfb
# together under 0.7 % of one core while the letters make their first turn
# (a measurement that starts within 26 s), under 0.4 % once every angle is
# remembered; peak memory under 24 MB. Exits 1 when a goal is missed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/../tests/desktop/lib.sh"

BUILD_DIR=${1:?usage: cpu_usage.sh BUILD_DIR [SECONDS] [SETTLE_SECONDS]}
SECONDS_MEASURED=${2:-10}
SETTLE_SECONDS=${3:-0}
ABC=$(find_program abc) || exit 2

DEPTH=24
START_SECONDS=10
F1_AFTER_SECONDS=1
HELP_SECONDS=2
HELP_TITLE=" Verbomancie : a"
# One whole turn of the letters, during which every angle is drawn first.
FIRST_TURN_SECONDS=26
CPU_GOAL_FIRST_TURN_PERCENT=0.7
CPU_GOAL_STEADY_PERCENT=0.4
PEAK_GOAL_KB=$((24 * 1024))
if ((SETTLE_SECONDS >= FIRST_TURN_SECONDS)); then
  CPU_GOAL_PERCENT=$CPU_GOAL_STEADY_PERCENT
else
  CPU_GOAL_PERCENT=$CPU_GOAL_FIRST_TURN_PERCENT
fi
if [[ -n ${SCREEN:-} ]]; then
  DESKTOP_SCREEN_WIDTH=${SCREEN%x*}
  DESKTOP_SCREEN_HEIGHT=${SCREEN#*x}
fi

desktop_start "$DEPTH" || exit 2
TICKS_PER_SECOND=$(getconf CLK_TCK)

"$ABC" ${SCALE:+--scale "$SCALE"} >"$(desktop_tmp)/abc.log" 2>&1 &
ABC_PID=$!
desktop_track "$ABC_PID"
if ! MAIN=$(find_window "$START_SECONDS" --name abc); then
  echo "cpu_usage: the main window did not appear" >&2
  exit 2
fi
# The frame clock runs only while the program is the active one.
if ! wait_until "$START_SECONDS" is_active "$MAIN"; then
  echo "cpu_usage: the main window did not become active" >&2
  exit 2
fi

sleep "$SETTLE_SECONDS"

# Wall time and the CPU time of both processes (lib.sh's cpu_sample).
read -r t_start abc_start abc_start_ns xvfb_start xvfb_start_ns < <(cpu_sample "$ABC_PID" "$DESKTOP_XVFB_PID")

sleep "$F1_AFTER_SECONDS"
xdotool key F1
help_seen=no
if find_window "$HELP_SECONDS" --name "$HELP_TITLE" >/dev/null; then help_seen=yes; fi
# The rest of the measured time, counted from its start.
sleep "$(awk -v start="$t_start" -v now="$(date +%s%N)" -v total="$SECONDS_MEASURED" \
  'BEGIN { left = total - (now - start) / 1e9; print (left > 0 ? left : 0) }')"

read -r t_end abc_end abc_end_ns xvfb_end xvfb_end_ns < <(cpu_sample "$ABC_PID" "$DESKTOP_XVFB_PID")
peak_kb=$(peak_kb "$ABC_PID")
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$ABC_PID/status")
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$ABC_PID/status")

kill -TERM "$ABC_PID"
wait "$ABC_PID" 2>/dev/null

awk -v abc=$((abc_end - abc_start)) -v xvfb=$((xvfb_end - xvfb_start)) \
  -v abc_ns=$((abc_end_ns - abc_start_ns)) -v xvfb_ns=$((xvfb_end_ns - xvfb_start_ns)) \
  -v ns=$((t_end - t_start)) -v hz="$TICKS_PER_SECOND" -v peak="$peak_kb" -v rss="$rss_kb" \
  -v goal="$CPU_GOAL_PERCENT" -v peak_goal="$PEAK_GOAL_KB" -v threads="$threads" \
  -v help="$help_seen" -v scale="${SCALE:-of the session}" -v screen="${DESKTOP_SCREEN_WIDTH}x${DESKTOP_SCREEN_HEIGHT}" 'BEGIN {
    seconds = ns / 1e9
    abc_pct = 100 * abc / hz / seconds
    xvfb_pct = 100 * xvfb / hz / seconds
    printf "measured %.2f s (clock ticks of %.0f ms) on a %s screen at scale %s; help window made: %s\n", seconds, 1000 / hz, screen, scale, help
    abc_fine = 100 * abc_ns / ns
    xvfb_fine = 100 * xvfb_ns / ns
    both_pct = abc_pct + xvfb_pct
    both_fine = abc_fine + xvfb_fine
    printf "abc:  %d ticks = %.2f %% of one core; scheduler: %.3f %%\n", abc, abc_pct, abc_fine
    printf "Xvfb: %d ticks = %.2f %% of one core; scheduler: %.3f %%\n", xvfb, xvfb_pct, xvfb_fine
    printf "abc + Xvfb: %.2f %% of one core; scheduler: %.3f %% (goal < %.1f %%)\n", both_pct, both_fine, goal
    printf "abc memory: peak (VmHWM) %.1f MB, resident at the end %.1f MB, %d threads (goal: peak < %.0f MB)\n",
      peak / 1024, rss / 1024, threads, peak_goal / 1024
    ok = both_pct < goal && both_fine < goal && peak < peak_goal
    printf "%s\n", ok ? "goals met" : "GOAL MISSED"
    exit ok ? 0 : 1
  }'
