#!/usr/bin/env bash
# What the piece costs as a screensaver: its CPU share with the X server's,
# and its peak memory, drawn in a host's window of 1024 x 768 and of
# 3840 x 2160, beside the same figures for a text animation of the
# screensaver collection (fontglide) in the same window.
#
#   [SIZES="WxH ..."] [FONTGLIDE=no] bench/screensaver_cpu.sh BUILD_DIR [SETTLE_SECONDS] [SECONDS]
#
# The piece runs twice at each size: at 1:1 (--scale 1: the scene in the
# centre at its own size, or shrunk) and filling the window (its default:
# enlarged smoothly by the X server, 3.6 times in 3840 x 2160). SIZES
# replaces the two sizes; FONTGLIDE=no leaves fontglide out.
#
# One Xvfb (24-bit, 3840 x 2160, no window manager, as under a
# screensaver) serves every run. Each run makes a host's window of the
# size (abc-host-window), starts the program in it (abc --window-id ID;
# fontglide -window-id ID), lets it settle for SETTLE_SECONDS (27 by
# default, past the letters' first whole turn, during which the turned
# draws learn each angle), and then measures for SECONDS (30 by default):
# CPU time of the program and of Xvfb from /proc/PID/stat (clock ticks)
# and from the scheduler (nanoseconds, all threads), and the program's
# peak resident memory (VmHWM) at the end.
#
# Goals for the piece: at 1:1 the piece and Xvfb together at most 0.5 % of
# one core at both sizes (the black around the scene is painted once, by the
# server, so the window's size costs nothing a frame); filling the window at
# most 3 times its 1:1 cost in the same window; its peak memory at most
# 24 MB, and at 1:1 the same at both sizes within 1 MB. Exits 1 when a goal
# is missed, 2 when a run could not be made.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/../tests/desktop/lib.sh"

BUILD_DIR=${1:?usage: screensaver_cpu.sh BUILD_DIR [SETTLE_SECONDS] [SECONDS]}
SETTLE_SECONDS=${2:-27}
SECONDS_MEASURED=${3:-30}
ABC=$(find_program abc) || exit 2
HOST_WINDOW=$(find_program abc-host-window) || exit 2
WITH_FONTGLIDE=${FONTGLIDE:-yes}
FONTGLIDE=/usr/libexec/xscreensaver/fontglide
if [[ $WITH_FONTGLIDE != no && ! -x $FONTGLIDE ]]; then
  echo "screensaver_cpu: $FONTGLIDE is missing (Debian package xscreensaver-data-extra)" >&2
  exit 2
fi

DEPTH=24
read -r -a SIZES <<<"${SIZES:-1024x768 3840x2160}"
CPU_GOAL_PERCENT=0.5
FILL_COST_GOAL=3
PEAK_GOAL_KB=$((24 * 1024))
MEMORY_SPREAD_GOAL_KB=1024
START_SECONDS=10
DESKTOP_SCREEN_WIDTH=3840
DESKTOP_SCREEN_HEIGHT=2160
TICKS_PER_SECOND=$(getconf CLK_TCK)

desktop_xvfb_start "$DEPTH" || exit 2

# measure NAME SIZE COMMAND...: runs COMMAND (in which WINDOW stands for the
# host window's id) in a new host's window of SIZE and prints one line:
# NAME SIZE TICKS_PROGRAM TICKS_XVFB NS_PROGRAM NS_XVFB NS_WALL PEAK_KB.
measure() {
  local name=$1 size=$2 id program args=() a
  shift 2
  coproc HOST { "$HOST_WINDOW" "${size%x*}" "${size#*x}"; }
  # shellcheck disable=SC2153 # set by coproc
  local host_pid=$HOST_PID
  desktop_track "$host_pid"
  read -r -t "$START_SECONDS" -u "${HOST[0]}" _ id || {
    echo "screensaver_cpu: no host's window of $size" >&2
    return 1
  }
  for a in "$@"; do args+=("${a//WINDOW/$id}"); done
  "${args[@]}" >"$(desktop_tmp)/$name-$size.log" 2>&1 &
  program=$!
  desktop_track "$program"
  sleep "$SETTLE_SECONDS"
  if ! kill -0 "$program" 2>/dev/null; then
    echo "screensaver_cpu: $name ended early:" >&2
    cat "$(desktop_tmp)/$name-$size.log" >&2
    return 1
  fi
  local t0 p0 pn0 x0 xn0 t1 p1 pn1 x1 xn1 peak
  read -r t0 p0 pn0 x0 xn0 < <(cpu_sample "$program" "$DESKTOP_XVFB_PID")
  sleep "$SECONDS_MEASURED"
  read -r t1 p1 pn1 x1 xn1 < <(cpu_sample "$program" "$DESKTOP_XVFB_PID")
  peak=$(peak_kb "$program")
  kill -TERM "$program"
  wait "$program" 2>/dev/null
  echo quit >&"${HOST[1]}"
  wait "$host_pid" 2>/dev/null
  echo "$name $size $((p1 - p0)) $((x1 - x0)) $((pn1 - pn0)) $((xn1 - xn0)) $((t1 - t0)) $peak"
}

results=$(desktop_tmp)/results
: >"$results"
for size in "${SIZES[@]}"; do
  measure abc "$size" "$ABC" --scale 1 --window-id WINDOW >>"$results" || exit 2
  measure abc-fill "$size" "$ABC" --window-id WINDOW >>"$results" || exit 2
  if [[ $WITH_FONTGLIDE != no ]]; then
    measure fontglide "$size" "$FONTGLIDE" -window-id WINDOW >>"$results" || exit 2
  fi
done

awk -v hz="$TICKS_PER_SECOND" -v goal="$CPU_GOAL_PERCENT" -v spread_goal="$MEMORY_SPREAD_GOAL_KB" \
  -v settle="$SETTLE_SECONDS" -v fill_goal="$FILL_COST_GOAL" -v peak_goal="$PEAK_GOAL_KB" '
  {
    seconds = $7 / 1e9
    ticks = 100 * ($3 + $4) / hz / seconds
    fine = 100 * ($5 + $6) / $7
    cpu[$1, $2] = fine
    peak[$1, $2] = $8
    printf "%-9s %-9s program %.3f %% + Xvfb %.3f %% = %.3f %% of one core (ticks: %.2f %%); peak %.1f MB\n",
      $1, $2, 100 * $5 / $7, 100 * $6 / $7, fine, ticks, $8 / 1024
    if ($1 == "abc" && (fine > goal || ticks > goal)) missed = 1
    if ($1 != "fontglide" && $8 > peak_goal) missed = 1
    if ($1 == "abc") { if (min == "" || $8 < min) min = $8; if ($8 > max) max = $8 }
    sizes[$2] = 1
  }
  END {
    printf "measured %.0f s from %d s on each\n", seconds, settle
    for (s in sizes) {
      if (cpu["abc", s] > 0) {
        printf "%s: abc filling the window costs %.2f times its 1:1 cost (goal <= %d)\n", s,
          cpu["abc-fill", s] / cpu["abc", s], fill_goal
        if (cpu["abc-fill", s] > fill_goal * cpu["abc", s]) missed = 1
      }
      if (cpu["fontglide", s] > 0)
        printf "%s: abc + Xvfb costs %.3f of what fontglide + Xvfb costs\n", s, cpu["abc", s] / cpu["fontglide", s]
    }
    printf "abc peak memory spread between the sizes: %.0f kB (goal <= %d kB)\n", max - min, spread_goal
    if (max - min > spread_goal) missed = 1
    printf "abc + Xvfb goal: <= %.1f %% of one core at each size at 1:1; abc peak memory goal <= %.0f MB\n", goal, peak_goal / 1024
    printf "%s\n", missed ? "GOAL MISSED" : "goals met"
    exit missed ? 1 : 0
  }' "$results"
