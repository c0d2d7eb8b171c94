# shellcheck shell=bash
# Desktop test helpers: a private X server (Xvfb) with a real EWMH window
# manager (openbox), conditions waited for with deadlines, windows found by
# name or class, stacking and focus read the way the window manager states
# them, and screenshots. Source this file from bash; everything it starts is
# stopped when the sourcing shell exits.
#
#   desktop_start DEPTH [EXTRA_XVFB_ARGS...]   exports DISPLAY
#   wait_until SECONDS CMD [ARGS...]           true once CMD succeeds in time
#   find_window SECONDS --class NAME | --name NAME   prints the window id
#   active_window                              prints _NET_ACTIVE_WINDOW (decimal)
#   check WHAT CMD [ARGS...]                   counts and prints one check (tests/checks.sh)
#   start_abc / stop_abc / ends_with           the program ($ABC) and its end
#   ... see each function below. Helpers that more than one test script
# needs live here (or, for the program under a window manager, in
# session_lib.sh), each once.

DESKTOP_SCREEN_WIDTH=1024
DESKTOP_SCREEN_HEIGHT=768
DESKTOP_FIRST_DISPLAY=90
DESKTOP_LAST_DISPLAY=190
DESKTOP_START_SECONDS=10
DESKTOP_POLL_SECONDS=0.05
# How long a window's answer to an input is waited for.
DESKTOP_EVENT_SECONDS=5
# How long a program that SIGTERM does not end is given before SIGKILL.
DESKTOP_STOP_SECONDS=2

# The program's windows as a user sees them on that screen: the main window
# centred, each help window over its top-left corner. They are for the
# scripts that source this file.
# shellcheck disable=SC2034
{
  MAIN_TITLE=abc
  BACKDROP_TITLE=Splash
  HELP_TITLE=" Verbomancie : a"
  MAIN_WIDTH=800
  MAIN_HEIGHT=600
  MAIN_LEFT=$(((DESKTOP_SCREEN_WIDTH - MAIN_WIDTH) / 2))
  MAIN_TOP=$(((DESKTOP_SCREEN_HEIGHT - MAIN_HEIGHT) / 2))
  HELP_WIDTH=300
  HELP_HEIGHT=134
  HELP_LEFT=$((MAIN_LEFT + 10))
  HELP_TOP=$((MAIN_TOP + 18))
}

# The checks: check, succeeds, skip and check_summary, with their counts.
# shellcheck source=tests/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# same_result GOT WANT: the two descriptions of a result (exit code and
# output) are the same; the note tells what came.
same_result() {
  [[ $1 == "$2" ]] || NOTE="got: $1"
  [[ $1 == "$2" ]]
}

# The wall clock in milliseconds.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

DESKTOP_PIDS=()
# One scratch folder for the whole run, made here in the main shell: helpers
# called as $(desktop_tmp) run in subshells and could not remember one.
DESKTOP_TMP=$(mktemp -d "${TMPDIR:-/tmp}/abc-desktop.XXXXXX")
DESKTOP_XVFB_PID=""

desktop_log() { printf '%s\n' "$*" >&2; }

# "${WITH_DEFAULT_SIGNALS[@]}" CMD [ARGS...] &: runs CMD with every signal
# the checks send at its default action, whatever the tests themselves were
# started with. A script's background job starts with SIGINT and SIGQUIT
# ignored, and the tests may run under nohup, which ignores SIGHUP; the
# program rightly keeps an ignored SIGHUP or SIGINT ignored (as nohup
# wants), while a desktop session's signals reach it with the default
# action. (An array, not a function: a function in the background would
# run in a subshell of its own, and $! would not be the program.) A check
# of an ignored signal appends `--ignore-signal=SIG` after it.
# shellcheck disable=SC2034,SC2054 # used by the scripts that source this; env takes a comma list
WITH_DEFAULT_SIGNALS=(env --default-signal=HUP,INT,QUIT,TERM,USR1)

# find_program NAME: the path of a program built under $BUILD_DIR.
find_program() {
  local name=$1 dir
  for dir in "$BUILD_DIR" "$BUILD_DIR/shell" "$BUILD_DIR/tools" "$BUILD_DIR/tests/desktop" \
    "$BUILD_DIR/bench"; do
    if [[ -x $dir/$name ]]; then
      printf '%s' "$dir/$name"
      return 0
    fi
  done
  desktop_log "$name not found under $BUILD_DIR"
  return 1
}

# Runs CMD until it succeeds or SECONDS have passed; returns its last status
# as success or failure. Every wait in the tests goes through here, so a
# slow machine costs time, never a wrong verdict.
wait_until() {
  local seconds=$1
  shift
  wait_until_ms $((seconds * 1000)) "$@"
}

# wait_until_ms MS CMD [ARGS...]: wait_until for a time in milliseconds; CMD
# runs at least once, even when MS is not positive.
wait_until_ms() {
  local deadline_ms=$(($(now_ms) + $1))
  shift
  while :; do
    if "$@"; then return 0; fi
    if (($(now_ms) >= deadline_ms)); then return 1; fi
    sleep "$DESKTOP_POLL_SECONDS"
  done
}

desktop_tmp() {
  mkdir -p "$DESKTOP_TMP"
  printf '%s' "$DESKTOP_TMP"
}

desktop_cleanup() {
  local pid
  for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${DESKTOP_PIDS[i]}
    kill "$pid" 2>/dev/null || true
  done
  # A group goes whole: a compositor's Xwayland, a session bus's helpers.
  for pid in "${DESKTOP_GROUPS[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  for pid in "${DESKTOP_PIDS[@]}" "${DESKTOP_GROUPS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  DESKTOP_PIDS=()
  DESKTOP_GROUPS=()
  # Each desktop starts from an empty scratch folder, as the next one may
  # run at another depth.
  if [[ -z ${DESKTOP_KEEP_TMP:-} ]]; then find "$DESKTOP_TMP" -mindepth 1 -delete 2>/dev/null || true; fi
}
desktop_exit() {
  desktop_cleanup
  if [[ -z ${DESKTOP_KEEP_TMP:-} ]]; then rm -rf "$DESKTOP_TMP"; fi
}
trap desktop_exit EXIT

# Remembers a background process for the clean-up at exit.
desktop_track() { DESKTOP_PIDS+=("$1"); }

# desktop_start_group LOG CMD [ARGS...]: starts CMD in the background as the
# leader of a process group of its own, with its output in LOG, and
# remembers the group: the clean-up ends everything CMD started. Sets
# GROUP_PID.
DESKTOP_GROUPS=()
desktop_start_group() {
  local log=$1
  shift
  # A background job of a script is no group leader, so setsid makes the
  # new group in place and $! is its leader.
  setsid "$@" >"$log" 2>&1 </dev/null &
  GROUP_PID=$!
  DESKTOP_GROUPS+=("$GROUP_PID")
}

# A display number that no server uses at the moment, for checks that need
# an address where nothing answers.
desktop_free_display() {
  local n
  for ((n = DESKTOP_FIRST_DISPLAY; n <= DESKTOP_LAST_DISPLAY; n++)); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
      printf '%s' "$n"
      return 0
    fi
  done
  return 1
}

desktop_wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

desktop_display_announced() { [[ -s $1 ]] && grep -q '^[0-9]' "$1"; }

# Starts Xvfb at DEPTH (and any extra Xvfb arguments), then openbox, and
# exports DISPLAY. Xvfb picks a free display number itself (-displayfd), so
# parallel runs and other sessions' servers never collide; it writes the
# number once it accepts connections. Fails if either is not up in time.
desktop_start() {
  local attempt
  # A server that has just gone away can leave its display number looking
  # free while its socket still answers nobody; a new server then announces
  # a number the window manager cannot open. Such a start is tried again.
  for attempt in 1 2 3; do
    if desktop_start_once "$@"; then return 0; fi
    desktop_log "desktop start failed (attempt $attempt)"
    kill "$DESKTOP_XVFB_PID" 2>/dev/null || true
    wait "$DESKTOP_XVFB_PID" 2>/dev/null || true
  done
  return 1
}

desktop_start_once() {
  local tmp
  tmp=$(desktop_tmp)
  desktop_xvfb_start "$@" || return 1
  openbox --sm-disable >"$tmp/openbox-${DISPLAY#:}.log" 2>&1 &
  desktop_track $!
  if ! wait_until "$DESKTOP_START_SECONDS" desktop_wm_ready; then
    desktop_log "openbox did not start on $DISPLAY"
    cat "$tmp/openbox-${DISPLAY#:}.log" >&2
    return 1
  fi
}

# desktop_xvfb_start DEPTH [EXTRA_XVFB_ARGS...]: Xvfb alone, with no window
# manager; exports DISPLAY once the server accepts connections.
desktop_xvfb_start() {
  local depth=$1
  shift
  local tmp number_file
  tmp=$(desktop_tmp)
  number_file="$tmp/display-$RANDOM"
  # A session's server always has a client (the session manager, the
  # window manager); this one would reset whenever the checks' short
  # connections were its only ones, and a reset drops a connection that is
  # being made at that moment, such as the program's own at its start.
  Xvfb -displayfd 3 -screen 0 "${DESKTOP_SCREEN_WIDTH}x${DESKTOP_SCREEN_HEIGHT}x$depth" \
    -nolisten tcp -noreset "$@" 3>"$number_file" >"$tmp/xvfb.log" 2>&1 &
  DESKTOP_XVFB_PID=$!
  desktop_track "$DESKTOP_XVFB_PID"
  if ! wait_until "$DESKTOP_START_SECONDS" desktop_display_announced "$number_file"; then
    desktop_log "Xvfb did not start (depth $depth):"
    cat "$tmp/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$number_file")"
  export DISPLAY
}

# Stops the X server started by desktop_start (the window manager follows).
desktop_kill_server() {
  kill "$DESKTOP_XVFB_PID" 2>/dev/null || true
}

# The screen's depth as the X server reports it.
desktop_depth() {
  xdpyinfo | awk '/depth of root window/ { print $5; exit }'
}

# viewable_windows SEARCH_ARGS...: the windows that `xdotool search` finds
# with these arguments and that are viewable (mapped, and every window
# that holds them mapped too), in decimal, one a line. The map state is
# read from the server for each window: xdotool's own --onlyvisible misses
# windows that are shown.
viewable_windows() {
  local id
  for id in $(xdotool search "$@" 2>/dev/null); do
    if is_viewable "$id"; then printf '%s\n' "$id"; fi
  done
}

# first_viewable_window SEARCH_ARGS...: the first of viewable_windows; fails
# when there is none.
first_viewable_window() { viewable_windows "$@" | head -n 1 | grep .; }

# first_viewable_window_into FILE SEARCH_ARGS...: first_viewable_window with
# its answer in FILE.
first_viewable_window_into() {
  local out=$1
  shift
  first_viewable_window "$@" >"$out"
}

# find_window SECONDS --class NAME | --classname NAME | --name NAME
# Prints the id of the first viewable window that matches, waiting for it.
find_window() {
  local seconds=$1 how=$2 what=$3
  local out
  out=$(desktop_tmp)/found
  if wait_until "$seconds" first_viewable_window_into "$out" "$how" "^$what\$"; then
    cat "$out"
    return 0
  fi
  return 1
}

desktop_managed_titled() {
  local id
  id=$(wmctrl -l 2>/dev/null | awk -v title="$2" '{
      name = $0
      for (i = 1; i <= 3; i++) sub(/^[^ ]+ +/, "", name)
      if (name == title) { print $1; exit }
    }')
  [[ -n $id ]] && printf '%d\n' "$id" >"$1"
}

# find_managed_window SECONDS TITLE: the id (decimal) of the window that the
# window manager lists with exactly this title, waiting for it. Finds windows
# that xdotool's search misses, such as a message box.
find_managed_window() {
  local out
  out=$(desktop_tmp)/managed
  if wait_until "$1" desktop_managed_titled "$out" "$2"; then
    cat "$out"
    return 0
  fi
  return 1
}

# The window the window manager reports as active, in decimal; empty if none.
active_window() {
  local id
  id=$(xprop -root -notype _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')
  if [[ -n $id && $id != 0x0 ]]; then printf '%d' "$id"; fi
}

is_active() { [[ "$(active_window)" == "$1" ]]; }
not_active() { ! is_active "$1"; }

# never_active_within SECONDS WINDOW: the window is not the active one at
# any moment of the time.
never_active_within() { ! wait_until "$1" is_active "$2"; }

# The client windows from bottom to top, in decimal, one a line.
stacking_order() {
  xprop -root -notype _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*#//' | tr ',' '\n' |
    while read -r id; do [[ -n $id ]] && printf '%d\n' "$id"; done
}

# The X server's keyboard focus (decimal): where keys go, whatever the window
# manager's properties say. xdotool names the top-level window that holds it.
input_focus() { xdotool getwindowfocus 2>/dev/null; }

has_input_focus() { [[ "$(input_focus)" == "$1" ]]; }

# The window that holds a client window on the root: the window manager's
# frame around it, or the window itself when nothing reparented it.
toplevel_of() {
  local id=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4; exit }')
  while :; do
    parent=$(xwininfo -tree -id "$id" 2>/dev/null | awk '/Parent window id:/ { print $4; exit }')
    [[ -n $parent ]] || return 1
    if (($(printf '%d' "$parent") == $(printf '%d' "$root"))); then
      printf '%d' "$id"
      return 0
    fi
    id=$parent
  done
}

# The root's children, the top-level windows, from bottom to top as the X
# server stacks them (xwininfo lists the topmost first), in hexadecimal as
# xwininfo writes them.
root_children() { xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }' | tac; }

# The top-level windows from bottom to top, in decimal. Unlike
# stacking_order this needs no EWMH window manager.
x_stacking_order() { root_children | while read -r id; do printf '%d\n' "$id"; done; }

# below_in ORDER A B: window A comes before window B in ORDER (ids, one a
# line, from bottom to top).
below_in() {
  local pos_a pos_b
  pos_a=$(grep -n -x "$2" <<<"$1" | cut -d: -f1)
  pos_b=$(grep -n -x "$3" <<<"$1" | cut -d: -f1)
  [[ -n $pos_a && -n $pos_b && $pos_a -lt $pos_b ]]
}

# True when window A lies below window B in the window manager's stacking.
is_below() { below_in "$(stacking_order)" "$1" "$2"; }

window_prop() { xprop -id "$1" "$2" 2>/dev/null; }

has_wm_state() { window_prop "$1" _NET_WM_STATE | grep -q "$2"; }

is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
not_viewable() { ! is_viewable "$1"; }

window_exists() { xwininfo -id "$1" >/dev/null 2>&1; }
not_a_window() { ! window_exists "$1"; }

# window_geometry ID [inside|outer]: "X Y WIDTH HEIGHT" of the window on the
# screen. Plain, as xwininfo gives them: the place of the window's X border
# and the size inside it (a window without a border, as the program's are
# unless a manager gives them one, has no other); "inside": where its pixels
# are; "outer": the window with its border.
window_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk -v area="${2:-}" '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } /Border width:/ { b = $3 }
    END {
      if (area == "inside") print x + b, y + b, w, h
      else if (area == "outer") print x, y, w + 2 * b, h + 2 * b
      else print x, y, w, h
    }'
}

# geometry_is ID "X Y WIDTH HEIGHT" [inside|outer]: the window's place and
# size as window_geometry gives them; the note tells where it is otherwise.
geometry_is() {
  local got
  NOTE=""
  got=$(window_geometry "$1" "${3:-}")
  [[ $got == "$2" ]] || NOTE="at $got"
  [[ $got == "$2" ]]
}

# has_icon ID [SIZE]: the window carries an icon (_NET_WM_ICON), of SIZE
# ("32 x 32") where one is given.
has_icon() { window_prop "$1" _NET_WM_ICON | grep -qF "Icon (${2:-}"; }

# The pointer as the user sees it, read by abc-cursor-probe ($CURSOR_PROBE,
# set by the script): how many of its pixels show.
pointer_visible_pixels() { "$CURSOR_PROBE"; }
pointer_hidden() { [[ "$(pointer_visible_pixels)" == 0 ]]; }
pointer_shown() { [[ "$(pointer_visible_pixels)" -gt 0 ]]; }

# pointer_over X Y PREDICATE: moves the pointer there and waits until
# PREDICATE (pointer_hidden, pointer_shown) holds.
pointer_over() {
  xdotool mousemove "$1" "$2"
  wait_until "$DESKTOP_EVENT_SECONDS" "$3"
}

# screenshot FILE.png: the whole screen as the X server holds it.
screenshot() {
  local xwd_file
  xwd_file=$(desktop_tmp)/shot.xwd
  xwd -root -silent >"$xwd_file" && convert "xwd:$xwd_file" "png:$1"
}

# screen_rgb FILE X Y WIDTH HEIGHT: raw 8-bit RGB of that part of the screen.
screen_rgb() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 xwd_file
  xwd_file=$(desktop_tmp)/part.xwd
  xwd -root -silent >"$xwd_file" &&
    convert "xwd:$xwd_file" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 "rgb:$file"
}

# screen_rgb_binary FILE X Y WIDTH HEIGHT: as screen_rgb, each channel set to
# 0 or 255 by its upper or lower half. ImageMagick widens narrow channels of
# 15 and 16-bit screens with an offset (a 5-bit 0 reads as 8), so pictures
# made only of full and empty channels are compared in this form.
screen_rgb_binary() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 xwd_file
  xwd_file=$(desktop_tmp)/part.xwd
  xwd -root -silent >"$xwd_file" &&
    convert "xwd:$xwd_file" -crop "${w}x${h}+${x}+${y}" +repage -channel RGB -threshold 50% \
      -depth 8 "rgb:$file"
}

# The colour of one screen pixel as "R,G,B" (8 bits each).
screen_pixel() {
  local xwd_file
  xwd_file=$(desktop_tmp)/pixel.xwd
  xwd -root -silent >"$xwd_file" &&
    convert "xwd:$xwd_file" -crop "1x1+$1+$2" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -n 1
}

# True once the process has ended.
exited() { ! kill -0 "$1" 2>/dev/null; }

# CPU time of a process in clock ticks (user + system).
process_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# cpu_sample PID...: one reading of the wall clock and of the processes' CPU
# time, taken together: "WALL_NS TICKS NS [TICKS NS]...". The ticks
# (usually 10 ms each) come from /proc/PID/stat; beside them the
# scheduler's own count of nanoseconds on a CPU, summed over the process's
# threads (/proc/PID/task/*/schedstat), gives the finer figure. Printed
# with "%.0f": mawk's "%d" stops at 2^31.
cpu_sample() {
  local pid line
  line=$(date +%s%N)
  for pid in "$@"; do
    line+=" $(process_ticks "$pid") $(cat /proc/"$pid"/task/*/schedstat 2>/dev/null |
      awk '{ sum += $1 } END { printf "%.0f", sum }')"
  done
  printf '%s\n' "$line"
}

# peak_kb PID: the process's peak resident memory (VmHWM) in kB.
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# ------------------------------------------------------------------ the program

# start_abc [NAME=VALUE...]: starts the program ($ABC, set by the script)
# with these settings in its environment, the arguments in ABC_ARGS (none
# unless a script sets them) and SIGINT and SIGQUIT at their default
# actions, as a desktop session starts it; ends one that a failed
# check left running first. Sets ABC_PID, LAUNCH_MS and LOG, the file of
# what it writes: the program writes nothing on standard output once it
# runs, so LOG holds its standard error alone.
# shellcheck disable=SC2120 # some scripts pass no settings
start_abc() {
  stop_abc
  LOG=$(desktop_tmp)/abc-$RANDOM.log
  # shellcheck disable=SC2034 # read by the scripts that source this
  LAUNCH_MS=$(now_ms)
  "${WITH_DEFAULT_SIGNALS[@]}" env "$@" "$ABC" ${ABC_ARGS[@]+"${ABC_ARGS[@]}"} >"$LOG" 2>&1 &
  ABC_PID=$!
  desktop_track "$ABC_PID"
}

# Ends a program that a failed check left running, so that the next run
# finds only its own windows: SIGTERM, then SIGKILL after
# DESKTOP_STOP_SECONDS.
stop_abc() {
  [[ -n ${ABC_PID:-} ]] || return 0
  if ! exited "$ABC_PID"; then
    kill -TERM "$ABC_PID" 2>/dev/null
    wait_until "$DESKTOP_STOP_SECONDS" exited "$ABC_PID" || kill -KILL "$ABC_PID" 2>/dev/null
  fi
  wait "$ABC_PID" 2>/dev/null
  ABC_PID=""
  return 0
}

# ends_with SECONDS CODE: the program $ABC_PID ends in time with exit code
# CODE. A wrong code is noted with the signal that ended it, if one did, and
# the head of its stderr, $ERR, where there is one; the tail of its whole
# output, $LOG, is shown where there is one.
ends_with() {
  local code
  if ! wait_until "$1" exited "$ABC_PID"; then
    NOTE="still running after $1 s"
    return 1
  fi
  wait "$ABC_PID"
  code=$?
  ABC_PID=""
  [[ $code == "$2" ]] && return 0
  NOTE="exit code $code"
  if ((code > 128)); then NOTE+=", ended by signal $(kill -l $((code - 128)))"; fi
  if [[ -n ${ERR:-} && -s ${ERR:-} ]]; then NOTE+="; stderr: $(head -c 200 "$ERR" | tr '\n' ' ')"; fi
  if [[ -n ${LOG:-} && -s ${LOG:-} ]]; then
    printf '     its output:\n' >&2
    sed 's/^/     | /' "$LOG" | tail -n 40 >&2
  fi
  return 1
}

# log_has FILE PATTERN: the log holds a line matching the extended regex.
log_has() { grep -E -q "$2" "$1"; }

# no_display_checks PROGRAM CODE: started where there is no display to
# open, with DISPLAY unset and with DISPLAY naming a display where no
# server answers (:99 unless a server holds it at the moment), PROGRAM
# ends with CODE, writes nothing on standard output and one plain message
# on standard error.
no_display_checks() {
  local program=$1 wanted=$2 out err code display
  CONTEXT="no display: "
  err=$(desktop_tmp)/no-display.err
  out=$(env -u DISPLAY "$program" 2>"$err")
  code=$?
  check "DISPLAY unset: exit $wanted with a plain message on stderr" same_result \
    "$code [$out] $(cat "$err")" \
    "$wanted [] abc: cannot open the display: DISPLAY is not set (is a desktop session running?)"
  display=99
  if [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; then display=$(desktop_free_display); fi
  out=$(DISPLAY=":$display" "$program" 2>"$err")
  code=$?
  check "DISPLAY=:$display without a server: exit $wanted with a plain message on stderr" same_result \
    "$code [$out] $(cat "$err")" \
    "$wanted [] abc: cannot open the display: no X server at DISPLAY=:$display (is a desktop session running?)"
}

# The shared memory segments that process PID made and that still exist,
# their ids one a line.
segments_of() { ipcs -m -p 2>/dev/null | awk -v pid="$1" '$3 == pid { print $1 }'; }

# --------------------------------------------- the program's pixels on the screen

# The program seeds its random generator from the time of day in UTC, in
# milliseconds. Run under libfaketime with the clock of the day frozen at
# 00:00:01 (monotonic clocks left alone, so timers and frames run
# normally), it draws with seed 1000, and abc-frames with that seed draws
# the same frames, one each FRAME_INTERVAL_MS. The exporter's clock starts
# the hint and the frames together: its frames 19 to 68 carry the hint, in
# rows HINT_TOP to HINT_TOP + HINT_ROWS - 1.
# shellcheck disable=SC2034 # used by the scripts that source this
{
  FAKE_DAY_TIME="2000-01-01 00:00:01"
  FAKE_SEED=1000
  FRAME_INTERVAL_MS=100
  FIRST_HINT_FRAME=19
  LAST_HINT_FRAME=68
  HINT_TOP=569
  HINT_ROWS=13
  BYTES_PER_RGB=3
}

# body_of RGB OUT: an 800 x 600 raw RGB picture without the hint's rows.
body_of() {
  local line=$((MAIN_WIDTH * BYTES_PER_RGB))
  {
    head -c $((HINT_TOP * line)) "$1"
    tail -c $(((MAIN_HEIGHT - HINT_TOP - HINT_ROWS) * line)) "$1"
  } >"$2"
}

# The libfaketime library, with which the program's random seed is fixed
# (it is drawn from the time of day); fails where it is not installed
# (Debian package faketime).
faketime_library() {
  local library
  for library in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    if [[ -e $library ]]; then
      printf '%s' "$library"
      return 0
    fi
  done
  return 1
}

# The exporter's pixel format (abc-frames --format) for a screen's depth.
format_of_depth() {
  case $1 in
    15) echo rgb555 ;;
    16) echo rgb565 ;;
    *) echo xrgb8888 ;;
  esac
}

# mask_evaluation MASK: the ImageMagick steps that take one channel out of
# a packed 16-bit pixel and widen it as abc-frames does, by shifting its bits
# to the top of the byte with the low bits 0.
mask_evaluation() {
  local mask=$1 shift_bits=0 bits=0
  while (((mask & 1) == 0)); do
    mask=$((mask >> 1))
    shift_bits=$((shift_bits + 1))
  done
  while ((mask & 1)); do
    mask=$((mask >> 1))
    bits=$((bits + 1))
  done
  # The mask goes first: ImageMagick's right shift rounds what it drops.
  printf -- '-evaluate And %d -evaluate RightShift %d -evaluate LeftShift %d' \
    "$1" "$shift_bits" $((8 - bits))
}

# xwd_region_rgb XWD X Y W H OUT: raw 8-bit RGB of that part of a screen
# dump, widened from the screen's pixels as abc-frames widens its frames.
# The pixels are read straight from the dump: ImageMagick's own xwd reader
# widens narrow channels its own way. A dump of windows with several visuals
# holds 24-bit pixels, three bytes each, whatever the screen's depth.
xwd_region_rgb() {
  local xwd=$1 x=$2 y=$3 w=$4 h=$5 out=$6 header
  read -r -a header < <(od -An -v -tu4 --endian=big -N100 "$xwd" | tr -s ' \n' '  ')
  local header_size=${header[0]} height=${header[5]} byte_order=${header[7]}
  local pixel_bits=${header[11]} line_bytes=${header[12]}
  local red=${header[14]} green=${header[15]} blue=${header[16]} colours=${header[19]}
  # The colour table follows the header and the window name, 12 bytes an entry.
  local offset=$((header_size + colours * 12))
  local endian=LSB
  if ((byte_order == 1)); then endian=MSB; fi
  case "$pixel_bits:$endian" in
    24:LSB | 32:LSB)
      if ((red != 0xFF0000 || green != 0xFF00 || blue != 0xFF)); then
        desktop_log "unexpected masks $red $green $blue"
        return 1
      fi
      local bytes=$((pixel_bits / 8)) layout=bgr
      if ((bytes == 4)); then layout=bgra; fi
      # The lines as bytes, cut to the region, then read as pixels.
      convert -size "${line_bytes}x$height+$offset" -depth 8 "gray:$xwd" \
        -crop "$((w * bytes))x$h+$((x * bytes))+$y" +repage -depth 8 gray:- |
        convert -size "${w}x$h" -depth 8 "$layout:-" -alpha off -depth 8 "rgb:$out"
      ;;
    16:*)
      # shellcheck disable=SC2046 # each evaluation is several arguments
      convert -size "$((line_bytes / 2))x$height+$offset" -depth 16 -endian "$endian" "gray:$xwd" \
        -crop "${w}x$h+$x+$y" +repage -write mpr:packed +delete \
        \( mpr:packed $(mask_evaluation "$red") \) \
        \( mpr:packed $(mask_evaluation "$green") \) \
        \( mpr:packed $(mask_evaluation "$blue") \) \
        -evaluate Multiply 257 -combine -depth 8 "rgb:$out"
      ;;
    *)
      desktop_log "unexpected screen dump: $pixel_bits bits a pixel, byte order $endian"
      return 1
      ;;
  esac
}

