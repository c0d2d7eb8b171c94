#!/usr/bin/env bash
# What the running program holds: the shared libraries it has mapped and its
# resident memory once the letters have made their first whole turn, on a
# real X server (Xvfb, 24-bit, with openbox) at two screen sizes.
#
#   bench/footprint.sh BUILD_DIR [SETTLE_SECONDS]
#
# For each screen size (1024 x 768, then 3840 x 2160) starts the X server and
# the window manager, starts abc, waits until its main window is active and
# then SETTLE_SECONDS more (30 by default), and reads from /proc/PID: the
# shared objects mapped (every distinct file whose name holds ".so" in
# /proc/PID/maps, the dynamic loader included),
# the resident memory (VmRSS) and its peak (VmHWM), and how much of the
# resident memory is file pages (RssFile: mostly the libraries' code). Ends
# with a verdict against the goals: at most 24 shared objects, at most 16 MB
# resident at either size. Exits 1 when a goal is missed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/../tests/desktop/lib.sh"

BUILD_DIR=${1:?usage: footprint.sh BUILD_DIR [SETTLE_SECONDS]}
SETTLE_SECONDS=${2:-30}
ABC=$(find_program abc) || exit 2

DEPTH=24
START_SECONDS=10
SCREENS=(1024x768 3840x2160)
LIBRARY_GOAL=24
RESIDENT_GOAL_KB=$((16 * 1024))

status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$2/status"; }

# The distinct shared objects mapped by process PID.
mapped_libraries() {
  awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u
}

verdict=0
for screen in "${SCREENS[@]}"; do
  DESKTOP_SCREEN_WIDTH=${screen%x*}
  DESKTOP_SCREEN_HEIGHT=${screen#*x}
  desktop_start "$DEPTH" || exit 2
  "$ABC" >"$(desktop_tmp)/abc.log" 2>&1 &
  ABC_PID=$!
  desktop_track "$ABC_PID"
  if ! MAIN=$(find_window "$START_SECONDS" --name abc) ||
    ! wait_until "$START_SECONDS" is_active "$MAIN"; then
    echo "footprint: the main window did not appear and become active on $screen" >&2
    exit 2
  fi
  sleep "$SETTLE_SECONDS"
  libraries=$(mapped_libraries "$ABC_PID")
  count=$(printf '%s\n' "$libraries" | grep -c .)
  rss=$(status_kb VmRSS "$ABC_PID")
  hwm=$(status_kb VmHWM "$ABC_PID")
  file=$(status_kb RssFile "$ABC_PID")
  awk -v screen="$screen" -v count="$count" -v rss="$rss" -v file="$file" -v hwm="$hwm" \
    -v settle="$SETTLE_SECONDS" 'BEGIN {
      printf "%s: %d shared objects; resident %.1f MB (file pages %.1f MB), peak %.1f MB after %d s\n",
        screen, count, rss / 1024, file / 1024, hwm / 1024, settle
    }'
  if [[ $screen == "${SCREENS[0]}" ]]; then printf '  %s\n' $libraries; fi
  ((count <= LIBRARY_GOAL && rss <= RESIDENT_GOAL_KB)) || verdict=1
  kill -TERM "$ABC_PID"
  wait "$ABC_PID" 2>/dev/null
  desktop_cleanup
done
if ((verdict == 0)); then
  echo "goals met (at most $LIBRARY_GOAL shared objects, at most $((RESIDENT_GOAL_KB / 1024)) MB resident)"
else
  echo "GOAL MISSED (at most $LIBRARY_GOAL shared objects, at most $((RESIDENT_GOAL_KB / 1024)) MB resident)"
fi
exit "$verdict"
