#!/usr/bin/env bash
# Checks the desktop backend on a real X server with a real window manager
# (Xvfb and openbox), at screen depths 16 and 24, through abc-backend-smoke.
#
#   tests/desktop/backend_smoke.sh BUILD_DIR [DEPTH...]
#
# BUILD_DIR holds abc-backend-smoke and abc-cursor-probe (searched in
# BUILD_DIR and BUILD_DIR/tests/desktop). Prints one line a check and closes
# with "N passed, N failed"; exits non-zero when any check failed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"

BUILD_DIR=${1:?usage: backend_smoke.sh BUILD_DIR [DEPTH...]}
shift
DEPTHS=("$@")
if ((${#DEPTHS[@]} == 0)); then DEPTHS=(16 24); fi

SMOKE=$(find_program abc-backend-smoke) || exit 1
CURSOR_PROBE=$(find_program abc-cursor-probe) || exit 1


# Limits: generous for a loaded machine; the waits end as soon as the
# condition holds.
START_SECONDS=10
EVENT_SECONDS=5
# A signal or the loss of the display must end the program within this.
PROMPT_SECONDS=1
IDLE_SECONDS=2
# CPU time allowed while idle for IDLE_SECONDS: 2 ticks are 20 ms at the
# usual 100 ticks a second, 1 % of one core.
IDLE_TICKS_ALLOWED=2
# Key-downs wanted from one held key: the first press and two repeats.
REPEATS_WANTED=3
MAIN_WIDTH=800
MAIN_HEIGHT=600
SHRUNK_WIDTH=640
SHRUNK_HEIGHT=480
# The smoke program's help window, HELP_OFFSET pixels right of and below the
# main window's corner.
HELP_OFFSET=40
HELP_SMOKE_WIDTH=300
HELP_SMOKE_HEIGHT=134
EXIT_NO_DISPLAY=2
EXIT_DISPLAY_LOST=3

EXIT_CODE=""

# Starts the smoke program with the given arguments; sets SMOKE_PID and LOG.
start_smoke() {
  LOG=$(desktop_tmp)/smoke-$RANDOM.log
  "${WITH_DEFAULT_SIGNALS[@]}" "$SMOKE" "$@" >"$LOG" 2>&1 &
  SMOKE_PID=$!
  desktop_track "$SMOKE_PID"
  wait_until "$START_SECONDS" log_has "$LOG" '^ready$'
}

# Waits for the smoke program to end; sets EXIT_CODE.
wait_exit() {
  local seconds=$1
  EXIT_CODE=""
  wait_until "$seconds" exited "$SMOKE_PID" || return 1
  wait "$SMOKE_PID"
  EXIT_CODE=$?
}

event_seen() { log_has "$LOG" "^event $1\b"; }

has_class() { window_prop "$1" WM_CLASS | grep -q '= "abc", "abc"$'; }

refuses_focus() {
  window_prop "$1" WM_HINTS | grep -q 'accepts input or input focus: False' &&
    ! window_prop "$1" WM_PROTOCOLS | grep -q WM_TAKE_FOCUS
}

pixels_exact() {
  local x y w h expected shot
  read -r x y w h < <(window_geometry "$1")
  expected=$(desktop_tmp)/expected.rgb
  shot=$(desktop_tmp)/shot.rgb
  "$SMOKE" --expected "$expected" && screen_rgb_binary "$shot" "$x" "$y" "$w" "$h" &&
    cmp -s "$expected" "$shot"
}

idle_costs_nothing() {
  local before after
  before=$(process_ticks "$SMOKE_PID")
  sleep "$IDLE_SECONDS"
  after=$(process_ticks "$SMOKE_PID")
  ((after - before <= IDLE_TICKS_ALLOWED))
}

# all_of PREDICATE ARG...: PREDICATE holds for every ARG.
all_of() {
  local predicate=$1 arg
  shift
  for arg in "$@"; do
    "$predicate" "$arg" || return 1
  done
}

none_of() {
  local predicate=$1 arg
  shift
  for arg in "$@"; do
    if "$predicate" "$arg"; then return 1; fi
  done
}

maximised_not_above() {
  has_wm_state "$1" _NET_WM_STATE_MAXIMIZED_VERT && has_wm_state "$1" _NET_WM_STATE_MAXIMIZED_HORZ &&
    ! has_wm_state "$1" _NET_WM_STATE_ABOVE
}

transient_for() {
  [[ $(window_prop "$1" WM_TRANSIENT_FOR | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p') == \
    "$(printf '0x%x' "$2")" ]]
}

topmost_without_taskbar() {
  has_wm_state "$1" _NET_WM_STATE_ABOVE && has_wm_state "$1" _NET_WM_STATE_SKIP_TASKBAR
}

in_taskbar() { ! has_wm_state "$1" _NET_WM_STATE_SKIP_TASKBAR; }

event_count_at_least() { (($(grep -c "^event $1" "$LOG") >= $2)); }

events_seen() {
  local wanted
  for wanted in "$@"; do event_seen "$wanted" || return 1; done
}

hidden_while_running() { wait_until "$EVENT_SECONDS" not_viewable "$1" && ! exited "$SMOKE_PID"; }

# smoke_ends_with SECONDS CODE [EVENT]: the smoke program ($SMOKE_PID) ends
# in time with CODE, after printing EVENT if one is given.
smoke_ends_with() {
  wait_exit "$1" && [[ $EXIT_CODE == "$2" ]] && { [[ $# -lt 3 ]] || event_seen "$3"; }
}

main_and_backdrop_checks() {
  local depth=$1 backdrop main format
  start_smoke || {
    check "the smoke program starts" false
    return
  }
  case $depth in
    15) format=rgb555 ;; 16) format=rgb565 ;; *) format=xrgb8888 ;;
  esac
  check "desktop format is $format" log_has "$LOG" "^monitor ${DESKTOP_SCREEN_WIDTH}x${DESKTOP_SCREEN_HEIGHT}\\+0\\+0 format $format$"
  backdrop=$(find_window "$EVENT_SECONDS" --name Splash)
  main=$(find_window "$EVENT_SECONDS" --name abc)
  check "backdrop and main window are on the screen" test -n "$backdrop" -a -n "$main"
  [[ -n $backdrop && -n $main ]] || return

  check "backdrop covers the screen" wait_until "$EVENT_SECONDS" geometry_is "$backdrop" \
    "0 0 $DESKTOP_SCREEN_WIDTH $DESKTOP_SCREEN_HEIGHT"
  check "backdrop is kept maximised, not above others" maximised_not_above "$backdrop"
  check "backdrop refuses the focus (input hint, no WM_TAKE_FOCUS)" refuses_focus "$backdrop"
  check "main window centred, 800 x 600" geometry_is "$main" \
    "$(((DESKTOP_SCREEN_WIDTH - MAIN_WIDTH) / 2)) $(((DESKTOP_SCREEN_HEIGHT - MAIN_HEIGHT) / 2)) $MAIN_WIDTH $MAIN_HEIGHT"
  check "main window is topmost (_NET_WM_STATE_ABOVE)" has_wm_state "$main" _NET_WM_STATE_ABOVE
  check "main window is in the taskbar" in_taskbar "$main"
  check "backdrop is not in the taskbar" has_wm_state "$backdrop" _NET_WM_STATE_SKIP_TASKBAR
  check "WM_CLASS is abc, abc on both" all_of has_class "$backdrop" "$main"
  check "main window carries the 32 x 32 icon" has_icon "$main" "32 x 32"
  check "main window is active" wait_until "$EVENT_SECONDS" is_active "$main"
  check "main window has the keyboard (focus-in)" wait_until "$EVENT_SECONDS" event_seen "focus-in window=main"
  check "backdrop lies below the main window" is_below "$backdrop" "$main"
  check "pixels presented exactly, unscaled" pixels_exact "$main"
  check "a wait with a limit times out" log_has "$LOG" '^timeout after (5[0-9]|6[0-9]) ms'

  check "no pointer over the main window" pointer_over 400 300 pointer_hidden
  check "pointer shown over the backdrop" pointer_over 5 5 pointer_shown
  check "no pointer again after coming back" pointer_over 500 500 pointer_hidden

  xdotool mousemove 5 5 click 1
  check "a click on the backdrop arrives as mouse-down" \
    wait_until "$EVENT_SECONDS" event_seen "mouse-down window=backdrop key=0 button=1"
  check "clicked backdrop is not active" not_active "$backdrop"
  check "clicked backdrop stays below the main window" is_below "$backdrop" "$main"
  xdotool windowactivate "$backdrop" 2>/dev/null
  check "backdrop cannot be activated by a pager request either" \
    never_active_within "$PROMPT_SECONDS" "$backdrop"
  check "main window still active" is_active "$main"

  xdotool keydown Left
  check "a held key repeats" wait_until "$EVENT_SECONDS" event_count_at_least \
    "key-down window=main key=37 " "$REPEATS_WANTED"
  xdotool keyup Left
  xdotool key F1 Right
  check "keys arrive as virtual-key codes (F1 112, Right 39)" wait_until "$EVENT_SECONDS" \
    events_seen "key-down window=main key=112 " "key-up window=main key=39 "

  check "an idle wait uses no CPU" idle_costs_nothing

  xdotool key e
  local box
  box=$(find_managed_window "$EVENT_SECONDS" abc-smoke)
  check "an error box appears" test -n "$box"
  if [[ -n $box ]]; then
    check "in front of the topmost main window, active" wait_until "$EVENT_SECONDS" is_active "$box"
    check "the box is the main window's transient" transient_for "$box" "$main"
    xdotool key Return
    check "and closes with Return" wait_until "$EVENT_SECONDS" log_has "$LOG" '^error box closed$'
  fi

  xdotool key r
  check "a new size arrives as resized" wait_until "$EVENT_SECONDS" \
    event_seen "resized window=main key=0 button=0 size=${SHRUNK_WIDTH}x$SHRUNK_HEIGHT"
  check "pixels lost at the resize come back at the new size" wait_until "$EVENT_SECONDS" \
    log_has "$LOG" "^presented ${SHRUNK_WIDTH}x$SHRUNK_HEIGHT "
  check "the window has the new size" geometry_is "$main" \
    "$(((DESKTOP_SCREEN_WIDTH - MAIN_WIDTH) / 2)) $(((DESKTOP_SCREEN_HEIGHT - MAIN_HEIGHT) / 2)) $SHRUNK_WIDTH $SHRUNK_HEIGHT"

  wmctrl -i -c "$backdrop"
  check "close request to the backdrop arrives" \
    wait_until "$EVENT_SECONDS" event_seen "close-request window=backdrop"
  check "the program hid the backdrop and goes on" hidden_while_running "$backdrop"
  wmctrl -i -c "$main"
  check "close request to the main window arrives" \
    wait_until "$EVENT_SECONDS" event_seen "close-request window=main"
  check "the program ends with 0" smoke_ends_with "$EVENT_SECONDS" 0
  check "its windows are gone" none_of window_exists "$main" "$backdrop"
}

help_window_checks() {
  local main help
  start_smoke --help-window || {
    check "the smoke program starts with a help window" false
    return
  }
  main=$(find_window "$EVENT_SECONDS" --name abc)
  help=$(find_window "$EVENT_SECONDS" --name Aide)
  check "help window shown" test -n "$help"
  [[ -n $help && -n $main ]] || return
  check "help window is active" wait_until "$EVENT_SECONDS" is_active "$help"
  check "help window takes the keyboard" \
    wait_until "$EVENT_SECONDS" event_seen "focus-in window=help"
  check "help window is in front of the main window" is_below "$main" "$help"
  check "help window is topmost and not in the taskbar" topmost_without_taskbar "$help"
  check "no pointer over the help window" pointer_over 300 200 pointer_hidden
  # Closing the help window uncovers part of the main window: the server asks
  # for just that part again, and the expose tells which.
  wmctrl -i -c "$help"
  check "help window closed on the manager's request" \
    wait_until "$EVENT_SECONDS" event_seen "close-request window=help"
  check "the main window's expose names the part the help window uncovered" \
    wait_until "$EVENT_SECONDS" event_seen "expose window=main .* area=$HELP_OFFSET,$HELP_OFFSET,${HELP_SMOKE_WIDTH}x$HELP_SMOKE_HEIGHT"

  kill -TERM "$SMOKE_PID"
  check "SIGTERM arrives as session end, promptly" wait_until "$PROMPT_SECONDS" \
    event_seen "session-end"
  check "the program ends with 0 after the session end" smoke_ends_with "$PROMPT_SECONDS" 0
}

signal_checks() {
  local sig
  for sig in HUP INT; do
    start_smoke || {
      check "the smoke program starts" false
      continue
    }
    kill -"$sig" "$SMOKE_PID"
    check "SIG$sig arrives as session end, the program ends with 0" \
      smoke_ends_with "$PROMPT_SECONDS" 0 session-end
  done
}

display_loss_checks() {
  start_smoke || {
    check "the smoke program starts" false
    return
  }
  desktop_kill_server
  check "loss of the display ends the program with $EXIT_DISPLAY_LOST" \
    smoke_ends_with "$PROMPT_SECONDS" "$EXIT_DISPLAY_LOST"
  check "and says so on stderr" log_has "$LOG" '^abc: lost the connection to the X display$'
}

for depth in "${DEPTHS[@]}"; do
  CONTEXT="depth $depth: "
  if ! desktop_start "$depth"; then
    check "desktop starts" false
    continue
  fi
  check "screen depth is $depth" test "$(desktop_depth)" == "$depth"
  main_and_backdrop_checks "$depth"
  help_window_checks
  signal_checks
  display_loss_checks
  desktop_cleanup
done
no_display_checks "$SMOKE" "$EXIT_NO_DISPLAY"

check_summary
