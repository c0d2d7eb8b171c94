#!/usr/bin/env bash
# The piece on screens of other shapes, under openbox: the rows below, each
# on a fresh Xvfb whose shape is set with xrandr before the manager starts.
# A row's name may end in the name of another manager (-fluxbox, -icewm,
# -xfwm4, -kwin_x11, -i3) or in -none, for the same row under that manager or
# none; the rows run by default are listed here.
#
#   monitors-left   two monitors side by side, the primary one left: the
#                   backdrop covers the primary monitor and no more, then a
#                   whole session (session_lib.sh) there
#   monitors-right  the same with the primary monitor right
#   monitor-removed three monitors side by side, the middle one primary,
#                   which is removed while the piece runs: the backdrop
#                   moves to the one primary then, and after a help window
#                   the keys are back with the main window within 0.5 s
#   monitor-removed-fluxbox, monitor-removed-kwin_x11, monitor-removed-none
#                   the same under fluxbox, which keeps a maximised window
#                   on the monitor it was maximised on, under kwin, and with
#                   no manager
#   screen-resize   the screen grows from 1024 x 768 to 1280 x 1024 while
#                   the piece runs, then shrinks back: the backdrop follows
#                   each time, the main window stays where it was first
#                   centred, with the keys; arrows and Escape end it with 0
#   screen-resize-i3  the same under i3, which centres every floating
#                   window again on a screen of a new size
#
#   tests/desktop/monitors.sh BUILD_DIR [ROW...]
#
# A row whose programs are not installed, or whose screen cannot be made
# here, prints "skip" with the reason and counts neither way. Prints one
# line a check and closes with "N passed, N failed"; exits non-zero when
# any check failed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"
# shellcheck source=tests/desktop/session_lib.sh
source "$HERE/session_lib.sh"

BUILD_DIR=${1:?usage: monitors.sh BUILD_DIR [ROW...]}
shift
ROWS=("$@")
if ((${#ROWS[@]} == 0)); then
  ROWS=(monitors-left monitors-right monitor-removed monitor-removed-fluxbox monitor-removed-kwin_x11
    monitor-removed-none screen-resize screen-resize-i3)
fi

ABC=$(find_program abc) || exit 1

# Two monitors side by side, as a user declares them on one screen
# (xrandr --setmonitor NAME WIDTH/MMxHEIGHT/MM+X+Y OUTPUTS; a name starting
# with * marks the primary one). The screen's one output goes to one of them,
# which takes the place of the monitor the server makes for that output.
WIDE_SCREEN=(2048 768)
LEFT_MONITOR=(1024/270x768/203+0+0 "0 0 1024 768")
RIGHT_MONITOR=(1024/270x768/203+1024+0 "1024 0 1024 768")
# Three monitors side by side, the middle one primary, which is then
# removed while the piece runs: the first one listed is the primary one
# after that.
WIDER_SCREEN=(3072 768)
MIDDLE_MONITOR=("${RIGHT_MONITOR[@]}")
FAR_RIGHT_MONITOR=(1024/270x768/203+2048+0 "2048 0 1024 768")
# The screen that grows while the piece runs: Xvfb offers the sizes up to
# the one it starts with, once each is made a mode of its output.
SMALL_SCREEN=(1024 768)
LARGE_SCREEN=(1280 1024)

# monitors_entry ROW: the row's screen, and how it starts and runs (see
# desktop_defaults in session_lib.sh); under openbox unless the row names
# another manager.
monitors_entry() {
  MANAGER=(openbox --sm-disable) NEEDS=(xrandr)
  local row=$1
  case $row in
    *-fluxbox)
      # As in the desktop matrix: the packaged style's wallpaper would pop
      # up a message that takes the focus.
      MANAGER=(fluxbox)
      USER_CONFIG=(/etc/X11/fluxbox/overlay .fluxbox/overlay 's/^! background: none/background: none/')
      ;;
    *-icewm) MANAGER=(icewm) ;;
    *-xfwm4) MANAGER=(xfwm4 --compositor=off) ;;
    *-kwin_x11) MANAGER=(kwin_x11) ;;
    # As in the desktop matrix: without a configuration of the user's own,
    # i3 starts its first-run wizard, which holds the keyboard.
    *-i3) MANAGER=(i3) USER_CONFIG=(/etc/i3/config .config/i3/config) ;;
    *-none) MANAGER=() READY=nothing ACTIVE=no ;;
  esac
  local manager
  for manager in fluxbox icewm xfwm4 kwin_x11 i3 none; do row=${row%-"$manager"}; done
  case $row in
    monitors-left)
      display_layout "${WIDE_SCREEN[@]}" "${LEFT_MONITOR[1]}"
      MONITORS=("*left ${LEFT_MONITOR[0]} none" "right ${RIGHT_MONITOR[0]} screen")
      START=start_monitors RUN=monitors_session
      ;;
    monitors-right)
      display_layout "${WIDE_SCREEN[@]}" "${RIGHT_MONITOR[1]}"
      MONITORS=("left ${LEFT_MONITOR[0]} screen" "*right ${RIGHT_MONITOR[0]} none")
      START=start_monitors RUN=monitors_session
      ;;
    monitor-removed)
      display_layout "${WIDER_SCREEN[@]}" "${MIDDLE_MONITOR[1]}"
      MONITORS=("left ${LEFT_MONITOR[0]} none" "*middle ${MIDDLE_MONITOR[0]} none"
        "right ${FAR_RIGHT_MONITOR[0]} screen")
      START=start_monitors RUN=monitor_removed_session
      ;;
    screen-resize)
      display_layout "${SMALL_SCREEN[@]}" ""
      START=start_resizable RUN=resize_session
      ;;
    *) return 1 ;;
  esac
}

monitor_count() { xrandr --listmonitors 2>/dev/null | awk '/^Monitors:/ { print $2 }'; }

# The monitors are declared before the manager starts, as a user's session
# does.
start_monitors() {
  local monitor
  desktop_xvfb_start "$DEPTH" || {
    REASON="Xvfb does not start"
    return 1
  }
  for monitor in "${MONITORS[@]}"; do
    # shellcheck disable=SC2086 # the name, the geometry and the outputs
    xrandr --setmonitor $monitor >/dev/null || {
      REASON="xrandr --setmonitor $monitor fails"
      return 1
    }
  done
  if [[ $(monitor_count) != "${#MONITORS[@]}" ]]; then
    REASON="the server lists $(xrandr --listmonitors 2>/dev/null | tr '\n' ' ')"
    return 1
  fi
  ((${#MANAGER[@]} == 0)) && return 0
  MANAGER_LOG=$(desktop_tmp)/manager.log
  start_manager "$MANAGER_LOG" "${MANAGER[@]}"
}

# screen_mode WIDTH HEIGHT: makes that size a mode of Xvfb's output, which
# offers only the size it starts with.
screen_mode() {
  xrandr --newmode "$1x$2" 0 "$1" 0 0 0 "$2" 0 0 0 && xrandr --addmode screen "$1x$2"
}

# Xvfb starts at the large size, which sets how large the screen may grow,
# and is made small before the manager starts.
start_resizable() {
  DESKTOP_SCREEN_WIDTH=${LARGE_SCREEN[0]} DESKTOP_SCREEN_HEIGHT=${LARGE_SCREEN[1]} \
    desktop_xvfb_start "$DEPTH" || {
    REASON="Xvfb does not start"
    return 1
  }
  if ! screen_mode "${SMALL_SCREEN[@]}" || ! xrandr -s "${SMALL_SCREEN[0]}x${SMALL_SCREEN[1]}"; then
    REASON="xrandr cannot make the screen ${SMALL_SCREEN[0]} x ${SMALL_SCREEN[1]}"
    return 1
  fi
  MANAGER_LOG=$(desktop_tmp)/manager.log
  start_manager "$MANAGER_LOG" "${MANAGER[@]}"
}

# The backdrop is maximised on the primary monitor, no wider: the other one
# shows the desktop. Then a whole session, there.
monitors_session() {
  start_abc
  if check "shows its main window and the backdrop" abc_windows_shown; then
    check "backdrop covers the primary monitor ($PRIMARY_MONITOR) and no more" \
      wait_until "$EVENT_SECONDS" geometry_is "$BACKDROP" "$PRIMARY_MONITOR" inside
  fi
  stop_abc
  session
}

# The help window lies over the main window's corner, wherever that is.
main_help_placed() {
  local x y
  read -r x y _ <<<"$(window_geometry "$MAIN" inside)"
  geometry_is "$HELP" "$((x + HELP_OFFSET[0])) $((y + HELP_OFFSET[1])) $HELP_WIDTH $HELP_HEIGHT" inside
}

main_help_settled() { main_help_placed && lies_below "$MAIN" "$HELP" && holds_keys "$HELP"; }

# help_holds_keys FILE: the help window holds the keys, seen while it is
# shown (watch_hiding writes FILE once it has hidden).
help_holds_keys() {
  holds_keys "$HELP" && ! hiding_seen "$1" && return 0
  if hiding_seen "$1"; then NOTE="${NOTE:+$NOTE; }not seen with the keys before it hid"; fi
  return 1
}

# covers_primary_monitor WINDOW: the window covers the primary monitor, but
# for the panels the manager keeps there, and reaches onto no other.
covers_primary_monitor() {
  local x y w h px py pw ph
  covers_work_area "$1" || return 1
  read -r x y w h <<<"$(window_geometry "$1" inside)"
  read -r px py pw ph <<<"$PRIMARY_MONITOR"
  NOTE="at $x $y $w $h; the primary monitor $px $py $pw $ph"
  ((x >= px && y >= py && x + w <= px + pw && y + h <= py + ph))
}

# The primary monitor is removed while the piece runs: the backdrop moves to
# the monitor that is primary now, and after a help window the keys are back
# with the main window, whatever the manager did with the windows meanwhile.
monitor_removed_session() {
  local f1_ms hidden settled
  start_abc
  check "shows its main window and the backdrop" abc_windows_shown || {
    stop_abc
    return
  }
  check "backdrop covers the primary monitor ($PRIMARY_MONITOR)" \
    wait_until "$EVENT_SECONDS" covers_primary_monitor "$BACKDROP"
  check "main window holds the keyboard focus" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  xrandr --delmonitor middle >/dev/null
  PRIMARY_MONITOR=${LEFT_MONITOR[1]}
  # The main window now lies where no monitor is: openbox moves it, and the
  # help window, onto one, the piece asks them back and then shows them
  # without openbox, which goes on naming the last of them it focused as its
  # active window. The X focus is what counts from here on.
  ACTIVE=no
  check "the primary monitor removed: backdrop covers the first one left ($PRIMARY_MONITOR)" \
    wait_until "$EVENT_SECONDS" covers_primary_monitor "$BACKDROP"
  check "main window holds the keys" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  f1_ms=$(now_ms)
  press F1
  HELP=$(find_window "$EVENT_SECONDS" --name "$HELP_TITLE")
  if check "F1 shows the help window" test -n "$HELP"; then
    hidden=$(desktop_tmp)/help-hidden
    watch_hiding "$HELP" "$hidden"
    # As in a session: the help window's place, stacking and keys are waited
    # for together, and where all three were seen together, that sighting is
    # the verdict; on a loaded machine, looking at each again may come after
    # the window hid, when the keys are rightly back with the main window.
    settled=""
    if help_settles "$hidden" main_help_settled; then settled=yes; fi
    check "help window at the main window's left + ${HELP_OFFSET[0]}, top + ${HELP_OFFSET[1]}" \
      seen_or "$settled" main_help_placed
    check "help window lies above the main window" seen_or "$settled" lies_below "$MAIN" "$HELP"
    check "help window holds the keys while shown" seen_or "$settled" help_holds_keys "$hidden"
    check "help window hides about 5 s after F1" help_hides_in_time "$hidden" "$f1_ms"
    check "then the main window holds the keys again within $KEYS_BACK_MS ms" \
      keys_back_after_hiding "$hidden"
    check "and keeps them" keeps_keys "$CLICK_WATCH_SECONDS" "$MAIN"
  fi
  press Left Right Escape
  check "arrows, then Escape: exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "nothing on stderr" test ! -s "$LOG"
  stop_abc
}

# The screen grows from the small size to the large one while the piece
# runs, then shrinks back: the backdrop follows each time, and the main
# window stays where it was first centred, with the keys.
resize_session() {
  local main_place="$MAIN_LEFT $MAIN_TOP $MAIN_WIDTH $MAIN_HEIGHT" size
  start_abc
  check "shows its main window and the backdrop" abc_windows_shown || {
    stop_abc
    return
  }
  check "main window at ($MAIN_LEFT, $MAIN_TOP)" wait_until "$EVENT_SECONDS" geometry_is "$MAIN" "$main_place" inside
  check "main window holds the keyboard focus" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  for size in "${LARGE_SCREEN[*]}" "${SMALL_SCREEN[*]}"; do
    read -r DESKTOP_SCREEN_WIDTH DESKTOP_SCREEN_HEIGHT <<<"$size"
    xrandr -s "${DESKTOP_SCREEN_WIDTH}x$DESKTOP_SCREEN_HEIGHT"
    check "backdrop follows the screen to $DESKTOP_SCREEN_WIDTH x $DESKTOP_SCREEN_HEIGHT" \
      wait_until "$EVENT_SECONDS" geometry_is "$BACKDROP" "0 0 $DESKTOP_SCREEN_WIDTH $DESKTOP_SCREEN_HEIGHT" inside
    check "backdrop lies below the main window" lies_below "$BACKDROP" "$MAIN"
    check "main window stays at ($MAIN_LEFT, $MAIN_TOP)" geometry_is "$MAIN" "$main_place" inside
    check "main window holds the keys" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  done
  press Left Right Escape
  check "arrows, then Escape: exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "nothing on stderr" test ! -s "$LOG"
  stop_abc
}

for row in "${ROWS[@]}"; do
  run_desktop "$row" monitors_entry
done
desktops_summary
