#!/usr/bin/env bash
# The error box: at screen depth 8, which the program refuses, it shows its
# message in a box, a window of its own process (no other process is
# started for it), and also as one line on stderr. The rows are the ways it
# ends, each on a fresh Xvfb under openbox:
#
#   ok      the user closes the box with Return
#   escape  the user closes it with Escape
#   click   the user clicks its OK button
#   close   the manager's close button (a close request)
#   term    SIGTERM to the program
#   group   SIGTERM to the program's whole process group
#
# Each way, the program ends with exit code 0, and neither the box nor any
# process of the program is left.
#
#   tests/desktop/error_box.sh BUILD_DIR [ROW...]
#
# Prints one line a check and closes with "N passed, N failed"; exits
# non-zero when any check failed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"
# shellcheck source=tests/desktop/session_lib.sh
source "$HERE/session_lib.sh"

BUILD_DIR=${1:?usage: error_box.sh BUILD_DIR [ROW...]}
shift
ROWS=("$@")
if ((${#ROWS[@]} == 0)); then ROWS=(ok escape click close term group); fi

ABC=$(find_program abc) || exit 1

# The screen depth the program refuses, with an error box.
REFUSED_DEPTH=8

# Starts the program as the leader of a process group of its own, so that
# whatever it starts can be found; sets ABC_PID and ERR.
start_abc_group() {
  ERR=$(desktop_tmp)/abc-$RANDOM.err
  setsid "${WITH_DEFAULT_SIGNALS[@]}" "$ABC" >/dev/null 2>"$ERR" &
  ABC_PID=$!
  desktop_track "$ABC_PID"
}

# Its message on stderr is one line.
one_message_line() {
  NOTE=$(head -c 200 "$ERR" | tr '\n' '|')
  [[ $(wc -l <"$ERR") -eq 1 ]] && grep -q '^abc: [^ ]' "$ERR"
}

# group_is_empty GROUP: no process of that process group is left.
group_is_empty() {
  local left
  left=$(pgrep -g "$1" | tr '\n' ' ')
  NOTE="${left:+left: $left}"
  [[ -z $left ]]
}

# box_of_the_program BOX: the box names the program's process as its owner,
# and the program has started no other.
box_of_the_program() {
  local pid children
  pid=$(window_prop "$1" _NET_WM_PID | awk '{ print $NF }')
  children=$(pgrep -P "$ABC_PID" | tr '
' ' ')
  NOTE="_NET_WM_PID $pid, children: ${children:-none}"
  [[ $pid == "$ABC_PID" && -z $children ]]
}

# box_framed BOX: the box is viewable in the frame the manager gives it.
# Its place read before that lies a title bar's height from where the
# manager shows it, and a click aimed from there misses the button.
box_framed() { is_viewable "$1" && [[ $(toplevel_of "$1") != "$1" ]]; }

# click_ok BOX: a click in the middle of the box's OK button, which lies
# centred at its bottom, 16 pixels above its bottom edge, 26 pixels high.
click_ok() {
  local x y w h
  read -r x y w h < <(window_geometry "$1")
  xdotool mousemove --sync $((x + w / 2)) $((y + h - 16 - 13)) click 1
}

# error_box_ends HOW: the program shows its error box, a window of its own;
# then HOW (a row) ends it.
error_box_ends() {
  local how=$1 box group
  start_abc_group
  group=$ABC_PID
  box=$(find_managed_window $((START_SECONDS + EVENT_SECONDS)) "$MAIN_TITLE")
  check "shows the error box" test -n "$box" || return
  check "a window of the program's own process" box_of_the_program "$box"
  check "its message on stderr, one line" wait_until "$EVENT_SECONDS" one_message_line
  check "the manager shows it in a frame" wait_until "$EVENT_SECONDS" box_framed "$box"
  # Closed by the user, the box lets the program go on with its start-up:
  # it shows its main window, which then finds it cannot draw at this depth
  # and closes, at the first frame once it is active. That takes a start-up's
  # time, not a signal's.
  local end_seconds=$START_SECONDS
  case $how in
    ok) xdotool windowactivate --sync "$box" key Return ;;
    escape) xdotool windowactivate --sync "$box" key Escape ;;
    click) click_ok "$box" ;;
    close) wmctrl -i -c "$box" ;;
    term)
      kill -TERM "$ABC_PID"
      end_seconds=$PROMPT_SECONDS
      ;;
    group)
      kill -TERM -- "-$group"
      end_seconds=$PROMPT_SECONDS
      ;;
  esac
  check "exit code 0" ends_with "$end_seconds" 0
  check "no process of the program left" wait_until "$EVENT_SECONDS" group_is_empty "$group"
  check "the box is gone" wait_until "$EVENT_SECONDS" not_a_window "$box"
}

# error_box_entry ROW: how the row runs (see desktop_defaults in
# session_lib.sh); it starts its desktop itself.
error_box_entry() {
  case $1 in
    ok | escape | click | close | term | group) START="" RUN=error_box_row HOW=$1 NEEDS=(openbox wmctrl setsid pgrep) ;;
    *) return 1 ;;
  esac
}

error_box_row() {
  desktop_start "$REFUSED_DEPTH" || {
    check "Xvfb at depth $REFUSED_DEPTH and openbox start" false
    return
  }
  error_box_ends "$HOW"
}

for row in "${ROWS[@]}"; do
  run_desktop "$row" error_box_entry
done
desktops_summary
