#!/usr/bin/env bash
# Runs the program on a real X server (Xvfb) and makes the desktop fail
# around it: the X server goes away, or stops answering for a while (once
# just as a help window hides itself), the session ends by SIGTERM, SIGINT
# or SIGHUP (with and without help windows), or a SIGHUP or SIGINT that the
# caller ignores (nohup) leaves it running, no window manager runs at all,
# and the window manager is replaced while the program runs.
#
#   tests/desktop/faults.sh BUILD_DIR [DEPTH]
#
# BUILD_DIR holds the program (BUILD_DIR/shell/abc or BUILD_DIR/abc); DEPTH
# is the screen depth, 24 unless given. Prints one line a check and closes
# with "N passed, N failed"; exits non-zero when any check failed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"

BUILD_DIR=${1:?usage: faults.sh BUILD_DIR [DEPTH]}
DEPTH=${2:-24}


# Limits: generous for a loaded machine; the waits end as soon as the
# condition holds.
START_SECONDS=20
EVENT_SECONDS=5
# The loss of the display or a signal must end the program within this.
PROMPT_SECONDS=2
# The leave sequence takes at most 94 frames of 100 ms.
LEAVE_SECONDS=20
EXIT_DISPLAY_LOST=3
# How long the X server is stopped, and the fewest wake-ups of the program
# wanted meanwhile: its frame loop wakes some 20 times a second, a loop
# stuck waiting for the server not at all.
STALL_SECONDS=2
STALL_WAKEUPS_WANTED=10
# The help window hides itself 5 s after it opened, so at most that long
# after the test sees it. The server is stopped a second before, which
# leaves room for a slow test, and the program's wake-ups are counted over
# one second that starts half a second after the hide; then the server goes
# on. A loop that waits for the server at the hide does not wake at all.
HELP_HIDE_SECONDS=5
HIDE_STALL_BEFORE_SECONDS=1
HIDE_STALL_SETTLE_SECONDS=0.5
HIDE_STALL_COUNTED_SECONDS=1
HIDE_STALL_WAKEUPS_WANTED=5

ABC=$(find_program abc) || exit 1

# A failed check shows what the program wrote.
CHECK_SHOWS_LOG=yes

# Starts the program (start_abc) and finds its windows; sets MAIN and
# BACKDROP.
start_program() {
  start_abc "$@"
  MAIN=$(find_window "$START_SECONDS" --name "$MAIN_TITLE") || return 1
  BACKDROP=$(find_window "$START_SECONDS" --name "$BACKDROP_TITLE") || return 1
}

no_window_titled() {
  ! xdotool search --name "^$1\$" >/dev/null 2>&1
}

# Help windows are hidden, not destroyed, until the program ends: only the
# viewable ones count.
visible_help_count() { viewable_windows --name "^$HELP_TITLE\$" | wc -l; }
no_help_visible() { (($(visible_help_count) == 0)); }

no_program_windows() {
  no_window_titled "$MAIN_TITLE" && no_window_titled "$BACKDROP_TITLE" &&
    no_window_titled "$HELP_TITLE"
}

more_help_visible_than() { (($(visible_help_count) > $1)); }

# Presses F1 and waits for one more help window to show.
open_help() {
  local before
  before=$(visible_help_count)
  xdotool key F1 && wait_until "$EVENT_SECONDS" more_help_visible_than "$before"
}

main_active() { is_active "$MAIN"; }

# The X server's own keyboard focus, which is where keys go, whatever the
# window manager's property says.
main_has_input_focus() { has_input_focus "$MAIN"; }

main_above_backdrop() { is_below "$BACKDROP" "$MAIN"; }

# Starts the desktop and the program for one scenario; a failure counts as a
# failed check.
start_desktop_and_program() {
  if ! desktop_start "$DEPTH"; then
    check "the desktop starts" false
    return 1
  fi
  if ! start_program; then
    check "the program starts" false
    return 1
  fi
}

# X server lost --------------------------------------------------------------
display_loss() {
  CONTEXT="display lost: "
  start_desktop_and_program || return
  desktop_kill_server
  check "ends within ${PROMPT_SECONDS} s with exit code $EXIT_DISPLAY_LOST" \
    ends_with "$PROMPT_SECONDS" "$EXIT_DISPLAY_LOST"
  check "says so on stderr" log_has "$LOG" 'lost the connection to the X display'
  stop_abc
  desktop_cleanup
}

# X server stalled -----------------------------------------------------------
# A server that stops answering for a while (a compositor that hangs, a
# server stopped in a debugger) must not stop the program's loop, and once
# it answers again the program goes on as before.
voluntary_switches() {
  awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$ABC_PID/status"
}

server_stall() {
  local before after
  CONTEXT="X server stalled: "
  start_desktop_and_program || return
  check "the main window is active" wait_until "$START_SECONDS" main_active
  kill -STOP "$DESKTOP_XVFB_PID"
  before=$(voluntary_switches)
  sleep "$STALL_SECONDS"
  after=$(voluntary_switches)
  kill -CONT "$DESKTOP_XVFB_PID"
  check "the program's loop runs on while the server does not answer ($((after - before)) wake-ups)" \
    test $((after - before)) -ge "$STALL_WAKEUPS_WANTED"
  keys_work_after_the_stall
}

# Once the server answers again: the keys reach the main window, Escape ends
# the program with 0, and nothing was said on stderr.
keys_work_after_the_stall() {
  check "the main window is active after" wait_until "$EVENT_SECONDS" main_active
  check "F1 still reaches the main window" open_help
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  xdotool key Escape
  check "Escape still ends it with exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "reports nothing on stderr" test ! -s "$LOG"
  stop_abc
  desktop_cleanup
}

# The help window hides itself while the server is stopped: hiding windows
# must not wait for the server either.
server_stall_at_help_hide() {
  local before after
  CONTEXT="X server stalled as the help window hides: "
  start_desktop_and_program || return
  check "the main window is active" wait_until "$START_SECONDS" main_active
  check "F1 shows a help window" open_help
  sleep $((HELP_HIDE_SECONDS - HIDE_STALL_BEFORE_SECONDS))
  kill -STOP "$DESKTOP_XVFB_PID"
  sleep "$HIDE_STALL_BEFORE_SECONDS"
  sleep "$HIDE_STALL_SETTLE_SECONDS"
  before=$(voluntary_switches)
  sleep "$HIDE_STALL_COUNTED_SECONDS"
  after=$(voluntary_switches)
  kill -CONT "$DESKTOP_XVFB_PID"
  check "the program's loop runs on after the hide ($((after - before)) wake-ups in ${HIDE_STALL_COUNTED_SECONDS} s)" \
    test $((after - before)) -ge "$HIDE_STALL_WAKEUPS_WANTED"
  check "the help window is hidden after" wait_until "$EVENT_SECONDS" no_help_visible
  keys_work_after_the_stall
}

# SIGTERM, SIGINT, SIGHUP ----------------------------------------------------
session_end() {
  local signal=$1 help_windows=$2 n
  CONTEXT="SIG$signal with $help_windows help window(s): "
  start_desktop_and_program || return
  # The signal comes once the program runs its loop, not during start-up.
  check "the main window is active" wait_until "$START_SECONDS" main_active
  for ((n = 0; n < help_windows; n++)); do
    check "F1 shows a help window" open_help
    # The next F1 must reach the main window again.
    xdotool windowactivate --sync "$MAIN" 2>/dev/null
  done
  kill -s "$signal" "$ABC_PID"
  check "ends within ${PROMPT_SECONDS} s with exit code 0" ends_with "$PROMPT_SECONDS" 0
  check "leaves no window behind" wait_until "$EVENT_SECONDS" no_program_windows
  check "reports nothing on stderr" test ! -s "$LOG"
  stop_abc
  desktop_cleanup
}

# keeps_running SECONDS: the program has not ended in that time.
keeps_running() { ! wait_until "$1" exited "$ABC_PID"; }

# A signal that whoever started the program ignores, as nohup ignores
# SIGHUP and a shell's background job SIGINT, stays ignored: the program goes
# on, and SIGTERM still ends it with 0.
ignored_signal() {
  local signal=$1
  CONTEXT="SIG$signal ignored by the caller: "
  if ! desktop_start "$DEPTH"; then
    check "the desktop starts" false
    return
  fi
  start_program --ignore-signal="$signal" || {
    check "the program starts" false
    return
  }
  check "the main window is active" wait_until "$START_SECONDS" main_active
  kill -s "$signal" "$ABC_PID"
  check "the program goes on" keeps_running "$PROMPT_SECONDS"
  kill -TERM "$ABC_PID"
  check "SIGTERM still ends it with exit code 0" ends_with "$PROMPT_SECONDS" 0
  check "reports nothing on stderr" test ! -s "$LOG"
  stop_abc
  desktop_cleanup
}

# No window manager -------------------------------------------------------------
no_window_manager() {
  CONTEXT="no window manager: "
  desktop_xvfb_start "$DEPTH" || {
    check "Xvfb starts" false
    return
  }
  start_program || {
    check "the program shows its windows" false
    return
  }
  check "the main window is viewable" is_viewable "$MAIN"
  check "F1 reaches the main window" open_help
  # Once the help window has hidden itself the keys go to the main window.
  check "the help window hides itself" wait_until "$((EVENT_SECONDS + 5))" no_help_visible
  xdotool key Escape
  check "Escape ends it with exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "reports nothing on stderr" test ! -s "$LOG"
  stop_abc
  desktop_cleanup
}

# Window manager replaced -------------------------------------------------------
window_manager_restart() {
  local tmp
  CONTEXT="window manager replaced: "
  start_desktop_and_program || return
  check "main window active before" wait_until "$EVENT_SECONDS" main_active
  tmp=$(desktop_tmp)
  openbox --replace --sm-disable >"$tmp/openbox-replaced.log" 2>&1 &
  desktop_track $!
  # The new manager announces itself on a fresh check window.
  sleep 1
  check "the new window manager runs" wait_until "$START_SECONDS" desktop_wm_ready
  check "the main window stays above the backdrop" wait_until "$EVENT_SECONDS" main_above_backdrop
  check "the main window is active again" wait_until "$EVENT_SECONDS" main_active
  check "the main window holds the keyboard focus" wait_until "$EVENT_SECONDS" main_has_input_focus
  check "F1 still reaches the main window" open_help
  check "the help window hides itself" wait_until "$((EVENT_SECONDS + 5))" no_help_visible
  xdotool key Escape
  check "Escape still ends it with exit code 0" ends_with "$LEAVE_SECONDS" 0
  stop_abc
  desktop_cleanup
}

display_loss
server_stall
server_stall_at_help_hide
for signal in TERM INT HUP; do
  session_end "$signal" 0
  session_end "$signal" 2
done
for signal in HUP INT; do
  ignored_signal "$signal"
done
no_window_manager
window_manager_restart

check_summary
