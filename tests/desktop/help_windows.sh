#!/usr/bin/env bash
# What the program holds and leaves behind while it shows help windows: the
# rows below, each on a fresh Xvfb.
#
#   shared-memory     under openbox, F1 a hundred times, as fast as the
#                     program shows them: every window names one group leader
#                     that exists, of class abc; the first help window hides
#                     about 5 s after F1; once the scene's caches are full,
#                     the resident memory after the hundredth display lies
#                     within 1 MB of that after the first, with as many
#                     shared memory segments; SIGTERM ends it with 0, the
#                     group leader goes with it, nothing on stderr
#   no-shared-memory  the same on a server without shared memory (the
#                     MIT-SHM extension off), where the pixels are the
#                     program's own memory
#   resized           with no window manager, the help window resized by
#                     another program to 298 x 132 shows its text there, and
#                     all of it again at its own size
#
#   tests/desktop/help_windows.sh BUILD_DIR [ROW...]
#
# A row whose programs are not installed prints "skip" and counts neither
# way. Prints one line a check and closes with "N passed, N failed"; exits
# non-zero when any check failed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"
# shellcheck source=tests/desktop/session_lib.sh
source "$HERE/session_lib.sh"

BUILD_DIR=${1:?usage: help_windows.sh BUILD_DIR [ROW...]}
shift
ROWS=("$@")
if ((${#ROWS[@]} == 0)); then ROWS=(shared-memory no-shared-memory resized); fi

ABC=$(find_program abc) || exit 1

# help_windows_entry ROW: how the row runs (see desktop_defaults in
# session_lib.sh); each starts its desktop itself.
help_windows_entry() {
  START="" SERVER_ARGS=()
  case $1 in
    shared-memory) RUN=help_displays NEEDS=(openbox ipcs xwd convert) ;;
    no-shared-memory) RUN=help_displays NEEDS=(openbox ipcs xwd convert) SERVER_ARGS=(-extension MIT-SHM) ;;
    resized) RUN=help_resized NEEDS=(xwd convert) ;;
    *) return 1 ;;
  esac
}

# A help display a hundred times. A help window is kept, hidden, once it has
# hidden itself, but not its pixels nor their shared memory segment: the
# resident memory after the hundredth display lies within this of that
# after the first, and the program holds as many segments.
HELP_DISPLAYS=100
HELP_MEMORY_GROWTH_KB=1024
# The scene's caches grow during the first turn of the word, about 26 s of
# frames: the memory is compared once they are full, when two readings this
# far apart differ by less than the margin.
WARM_UP_SECONDS=90
WARM_READING_SECONDS=2
WARM_MARGIN_KB=64
# A point of the main window that no help window covers.
UNCOVERED_MAIN_POINT=(512 500)
# A border drawn by a manager inside the help window's place makes it this
# size; its text must show there. A pixel of the text is bright when every
# channel is above this share of full scale.
HELP_SHRUNK_SIZE=(298 132)
BRIGHT_THRESHOLD=96%

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# How many shared memory segments the process made.
segment_count() { segments_of "$1" | wc -l; }

help_window_ids() { xdotool search --name "^$HELP_TITLE\$" 2>/dev/null; }
help_windows_made() { help_window_ids | wc -l; }
at_least_made() { (($(help_windows_made) >= $1)); }
made_exactly() {
  local made
  made=$(help_windows_made)
  NOTE="$made made"
  ((made == $1))
}

# none_shown COUNT: COUNT help windows exist, and none is shown. (A search
# for the visible ones alone may miss some that are.)
none_shown() {
  local ids id
  ids=$(help_window_ids)
  (($(wc -l <<<"$ids") >= $1)) || return 1
  for id in $ids; do
    if is_viewable "$id"; then return 1; fi
  done
}

# The program's memory stops growing; sets WARM_KB.
memory_settled() {
  local before
  before=$(resident_kb "$ABC_PID")
  sleep "$WARM_READING_SECONDS"
  WARM_KB=$(resident_kb "$ABC_PID")
  [[ -n $before && -n $WARM_KB ]] && ((WARM_KB - before < WARM_MARGIN_KB))
}

# The group leader that the window's WM_HINTS name (decimal), if any.
group_leader_of() {
  local id
  id=$(window_prop "$1" WM_HINTS | sed -n 's/.*group leader: *\(0x[0-9a-fA-F]*\).*/\1/p')
  [[ -n $id ]] && printf '%d' "$id"
}

# Every window of the program names one group leader, a window that exists
# and carries the program's class; sets GROUP.
one_existing_group() {
  local id leader
  GROUP=$(group_leader_of "$MAIN")
  NOTE="group leader ${GROUP:-none}"
  [[ -n $GROUP ]] || return 1
  for id in "$BACKDROP" "$@"; do
    leader=$(group_leader_of "$id")
    [[ $leader == "$GROUP" ]] || {
      NOTE="window $id names ${leader:-none}, the main window $GROUP"
      return 1
    }
  done
  window_exists "$GROUP" || {
    NOTE="group leader $GROUP does not exist"
    return 1
  }
  window_prop "$GROUP" WM_CLASS | grep -q '"abc"' || NOTE="group leader $GROUP without the class abc"
  window_prop "$GROUP" WM_CLASS | grep -q '"abc"'
}

# The bright pixels of the window.
window_bright_pixels() {
  local dump
  dump=$(desktop_tmp)/bright.xwd
  xwd -id "$1" -silent >"$dump" 2>/dev/null &&
    convert "xwd:$dump" -channel RGB -threshold "$BRIGHT_THRESHOLD" +channel -separate \
      -evaluate-sequence min -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# shows_text WINDOW MIN: the window shows at least MIN bright pixels.
shows_text() {
  local count
  count=$(window_bright_pixels "$1")
  NOTE="${count:-no} bright pixels"
  [[ -n $count ]] && ((count >= $2))
}

# The first help display, then the others, on Xvfb (with SERVER_ARGS) under
# openbox.
help_displays() {
  local leader f1_ms hidden first_kb first_segments last_kb last_segments n
  desktop_start "$DEPTH" "${SERVER_ARGS[@]}" || {
    check "Xvfb and openbox start" false
    return
  }
  start_abc
  check "shows its main window and the backdrop" abc_windows_shown || return
  check "main window holds the keyboard focus" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  f1_ms=$(now_ms)
  press F1
  HELP=$(find_window "$EVENT_SECONDS" --name "$HELP_TITLE")
  check "F1 shows the help window" test -n "$HELP" || return
  check "every window names one group leader that exists, of class abc" one_existing_group "$HELP"
  leader=$GROUP
  hidden=$(desktop_tmp)/first-help-hidden
  watch_hiding "$HELP" "$hidden"
  check "the help window hides about 5 s after F1" help_hides_in_time "$hidden" "$f1_ms"
  check "the program's memory settles" wait_until "$WARM_UP_SECONDS" memory_settled
  first_kb=$(resident_kb "$ABC_PID") first_segments=$(segment_count "$ABC_PID")
  # The next ones come as fast as the program shows them: a click on the
  # main window gives it the keys back from the help window shown last, and
  # F1 there shows a new one in front.
  for ((n = 2; n <= HELP_DISPLAYS; n++)); do
    click_at "${UNCOVERED_MAIN_POINT[@]}"
    wait_until "$EVENT_SECONDS" holds_keys "$MAIN" || break
    press F1
    wait_until "$EVENT_SECONDS" at_least_made "$n" || break
  done
  check "$HELP_DISPLAYS help windows shown" wait_until "$EVENT_SECONDS" made_exactly "$HELP_DISPLAYS"
  check "and all of them hidden again" wait_until_ms "$HELP_HIDES_LATEST_MS" none_shown "$HELP_DISPLAYS"
  last_kb=$(resident_kb "$ABC_PID") last_segments=$(segment_count "$ABC_PID")
  check "resident memory after $HELP_DISPLAYS help displays within $HELP_MEMORY_GROWTH_KB kB of that after one" \
    compared "$first_kb kB" "$last_kb kB" "$((last_kb - first_kb)) -le $HELP_MEMORY_GROWTH_KB"
  check "as many shared memory segments as after one" \
    compared "$first_segments" "$last_segments" "$last_segments -eq $first_segments"
  kill -TERM "$ABC_PID"
  check "SIGTERM: exit code 0" ends_with "$PROMPT_SECONDS" 0
  check "the group leader went with the program" wait_until "$EVENT_SECONDS" not_a_window "$leader"
  check "nothing on stderr" test ! -s "$LOG"
}

# compared FIRST LAST TEST: TEST holds (test's arguments in one word); the
# note tells both figures.
compared() {
  NOTE="$1 after the first, $2 after the last"
  # shellcheck disable=SC2086 # the test's words
  test $3
}

# Resized by another program (as a manager that draws a border inside the
# window's place does), the help window shows its text at the size it is
# given, and all of it again at its own size. Without a manager nothing
# refuses the new size.
help_resized() {
  local before ACTIVE=no
  desktop_xvfb_start "$DEPTH" || {
    check "Xvfb starts" false
    return
  }
  start_abc
  check "shows its main window and the backdrop" abc_windows_shown || return
  check "main window holds the keyboard focus" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  press F1
  HELP=$(find_window "$EVENT_SECONDS" --name "$HELP_TITLE")
  check "F1 shows the help window" test -n "$HELP" || return
  wait_until "$EVENT_SECONDS" shows_text "$HELP" 1
  before=$(window_bright_pixels "$HELP")
  check "the help window shows its text" shows_text "$HELP" 1
  xdotool windowsize "$HELP" "${HELP_SHRUNK_SIZE[@]}"
  check "resized to ${HELP_SHRUNK_SIZE[0]} x ${HELP_SHRUNK_SIZE[1]}" wait_until "$EVENT_SECONDS" \
    geometry_is "$HELP" "$HELP_LEFT $HELP_TOP ${HELP_SHRUNK_SIZE[*]}" inside
  check "it shows its text there (${before:-no} bright pixels before)" \
    wait_until "$EVENT_SECONDS" shows_text "$HELP" $((before * 9 / 10))
  xdotool windowsize "$HELP" "$HELP_WIDTH" "$HELP_HEIGHT"
  check "all of it again at its own size" wait_until "$EVENT_SECONDS" shows_text "$HELP" "$before"
  kill -TERM "$ABC_PID"
  check "SIGTERM: exit code 0" ends_with "$PROMPT_SECONDS" 0
}

for row in "${ROWS[@]}"; do
  run_desktop "$row" help_windows_entry
done
desktops_summary
