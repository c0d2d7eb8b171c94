# shellcheck shell=bash
# The program under a window manager or compositor, as a user meets it:
# the desktop started in a session of its own and waited for until it has
# settled, keys and clicks sent where the user's would go, the program's
# windows found, and the checks of one whole session (session): the main
# window centred and undecorated, the backdrop behind it covering the work
# area, the keys with the main window whatever the pointer and a click on
# the backdrop do, F1's help window in its place hiding itself after about
# 5 s, and the arrows and Escape ending the program with exit code 0.
# Source this file after lib.sh; the scripts that do (desktop_matrix.sh,
# monitors.sh, help_windows.sh, error_box.sh) describe each desktop with
# desktop_defaults and their own entries, and run their rows through
# run_desktop.
#
#   desktop_defaults                 an X desktop under openbox, standard screen
#   run_desktop NAME ENTRY           one row: its desktop up (or skipped), RUN on it
#   desktops_summary                 prints a line a row and the counts

# shellcheck disable=SC2034 # some are read by the scripts that source this
{
  # The screen depth of these desktops.
  DEPTH=24
  # Limits: generous for a loaded machine; every wait ends as soon as its
  # condition holds.
  MANAGER_START_SECONDS=30
  START_SECONDS=10
  EVENT_SECONDS=5
  # A signal must end the program within this.
  PROMPT_SECONDS=2
  # The leave sequence takes at most about 9.4 s after Escape is released.
  LEAVE_SECONDS=15
  # How long the pointer's move to the backdrop, and a click there, are
  # watched for a change of focus.
  CLICK_WATCH_SECONDS=1
  # Where the manager gives the backdrop the keys on its own (POINTER_FOCUS=any),
  # and whenever a help window hides, the keys must be back with the main
  # window within this.
  KEYS_BACK_MS=500
  # A window hidden this long is hidden for good.
  HIDDEN_FOR_GOOD_MS=1000
  # How often a window's place is looked at while it must stay where it is.
  PLACE_POLL_SECONDS=0.02
  # The help window hides 5 s after its creation; polling sees it late,
  # never early.
  HELP_HIDES_EARLIEST_MS=4900
  HELP_HIDES_LATEST_MS=9000
  # How far inside the work area's lower left corner the backdrop is pointed
  # at (a corner of the screen may be a panel's).
  BACKDROP_POINT_INSET=5
}

# ------------------------------------------------------------- the desktops

# The screen every desktop runs on unless its row gives another, and the
# windows' sizes and the help window's place on the main window at scale 1.
STANDARD_SCREEN=("$DESKTOP_SCREEN_WIDTH" "$DESKTOP_SCREEN_HEIGHT")
UNSCALED_MAIN=("$MAIN_WIDTH" "$MAIN_HEIGHT")
UNSCALED_HELP=("$HELP_WIDTH" "$HELP_HEIGHT")
UNSCALED_HELP_OFFSET=($((HELP_LEFT - MAIN_LEFT)) $((HELP_TOP - MAIN_TOP)))

# scale_layout N WIDTH HEIGHT: the piece at scale N on a screen of that
# size: every size and offset of its windows N times the one at scale 1.
scale_layout() {
  SCALE=$1
  MAIN_WIDTH=$((UNSCALED_MAIN[0] * SCALE)) MAIN_HEIGHT=$((UNSCALED_MAIN[1] * SCALE))
  HELP_WIDTH=$((UNSCALED_HELP[0] * SCALE)) HELP_HEIGHT=$((UNSCALED_HELP[1] * SCALE))
  HELP_OFFSET=($((UNSCALED_HELP_OFFSET[0] * SCALE)) $((UNSCALED_HELP_OFFSET[1] * SCALE)))
  display_layout "$2" "$3" ""
}

# display_layout WIDTH HEIGHT MONITOR: the screen a desktop runs on, and the
# monitor ("X Y WIDTH HEIGHT", empty for the whole screen) the piece belongs
# on: where the main window is centred, the help window follows, the
# backdrop covers the work area, and a click lands on the main window
# (MAIN_POINT).
display_layout() {
  DESKTOP_SCREEN_WIDTH=$1 DESKTOP_SCREEN_HEIGHT=$2 PRIMARY_MONITOR=$3
  local x=0 y=0 w=$1 h=$2
  if [[ -n $3 ]]; then read -r x y w h <<<"$3"; fi
  MAIN_LEFT=$((x + (w - MAIN_WIDTH) / 2)) MAIN_TOP=$((y + (h - MAIN_HEIGHT) / 2))
  HELP_LEFT=$((MAIN_LEFT + HELP_OFFSET[0])) HELP_TOP=$((MAIN_TOP + HELP_OFFSET[1]))
  MAIN_POINT=($((MAIN_LEFT + MAIN_WIDTH / 2)) $((MAIN_TOP + MAIN_HEIGHT / 2)))
}

# on_primary_monitor LEFT TOP RIGHT BOTTOM: prints that area as "X Y WIDTH
# HEIGHT", cut to the primary monitor where the desktop has one given.
on_primary_monitor() {
  local left=$1 top=$2 right=$3 bottom=$4 x y w h
  if [[ -n $PRIMARY_MONITOR ]]; then
    read -r x y w h <<<"$PRIMARY_MONITOR"
    ((left < x)) && left=$x
    ((top < y)) && top=$y
    ((right > x + w)) && right=$((x + w))
    ((bottom > y + h)) && bottom=$((y + h))
  fi
  printf '%s %s %s %s' "$left" "$top" $((right - left)) $((bottom - top))
}

# A desktop is described by these settings (desktop_matrix.sh's
# desktop_entry tells what each means); desktop_defaults sets them for Xvfb
# on the standard screen with an EWMH manager yet to be named in MANAGER,
# which a row's entry then changes:
#   NEEDS START MANAGER USER_CONFIG READY READY_AFTER_MS ACTIVE POINTER_FOCUS
#   BACKDROP_POINT_AT MOVES_BACK_MS KEYS_ON CLICKS STACKING BORDERS MODE RUN
desktop_defaults() {
  NEEDS=() START=start_x11 MANAGER=() USER_CONFIG=() READY=ewmh READY_AFTER_MS=0 ACTIVE=yes
  KEYS_ON=program CLICKS=xtest STACKING=x MODE=checks RUN=session BORDERS=no POINTER_FOCUS=none
  BACKDROP_POINT_AT=corner MOVES_BACK_MS=0
  WATCH_PLACES=no SCALE_FROM=""
  scale_layout 1 "${STANDARD_SCREEN[@]}"
}

# Runs MANAGER on Xvfb at DEPTH, or nothing where MANAGER is empty.
start_x11() {
  desktop_xvfb_start "$DEPTH" || {
    REASON="Xvfb does not start"
    return 1
  }
  ((${#MANAGER[@]} == 0)) && return 0
  MANAGER_LOG=$(desktop_tmp)/manager.log
  start_manager "$MANAGER_LOG" "${MANAGER[@]}"
}

# ------------------------------------------------------- the window managers

# A private folder for a manager's settings and run-time files, so that
# whoever runs the tests gets the managers' defaults, not their own desktop.
manager_home() {
  local home
  home=$(desktop_tmp)/home
  mkdir -p "$home" "$home/runtime"
  chmod 700 "$home/runtime"
  if ((${#USER_CONFIG[@]} > 0)); then
    mkdir -p "$(dirname "$home/${USER_CONFIG[1]}")"
    sed -e "${USER_CONFIG[2]:-}" "${USER_CONFIG[0]}" >"$home/${USER_CONFIG[1]}"
  fi
  printf '%s' "$home"
}

# manager_env HOME: the environment a manager runs in, as an env argument
# list.
manager_env() {
  printf '%s\n' -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u WAYLAND_DISPLAY \
    -u DBUS_SESSION_BUS_ADDRESS HOME="$1" XDG_RUNTIME_DIR="$1/runtime"
}

# start_manager LOG CMD...: runs a manager in a session bus of its own (a
# desktop session has one), as a process group.
start_manager() {
  local log=$1 home
  shift
  home=$(manager_home)
  local -a environment
  mapfile -t environment < <(manager_env "$home")
  MANAGER_STARTED_MS=$(now_ms)
  desktop_start_group "$log" env "${environment[@]}" dbus-run-session -- "$@"
}

manager_running() { [[ -z ${GROUP_PID:-} ]] || kill -0 "$GROUP_PID" 2>/dev/null; }

# The manager has made windows of its own on the root (twm announces itself
# in no other way).
root_has_windows() { [[ -n $(root_children) ]]; }

x_server_answers() { xdpyinfo >/dev/null 2>&1; }

manager_ready() {
  manager_running || return 1
  (($(now_ms) - ${MANAGER_STARTED_MS:-0} >= READY_AFTER_MS)) || return 1
  x_server_answers || return 1
  case $READY in
    ewmh) desktop_wm_ready ;;
    frames) root_has_windows ;;
    redirect) "$MANAGER_PROBE" ;;
    panel) desktop_wm_ready && dock_shown ;;
    nothing) true ;;
  esac
}

screen_size() { xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2; exit }'; }

# Starts the desktop of the current entry and waits for it to settle; sets
# REASON when it cannot.
desktop_up() {
  REASON=""
  GROUP_PID=""
  SWAYSOCK=""
  MANAGER_LOG=""
  "$START" || {
    [[ -n $REASON ]] || REASON="it does not start"
    return 1
  }
  if ! wait_until "$MANAGER_START_SECONDS" manager_ready; then
    REASON="it does not come up within $MANAGER_START_SECONDS s"
    if [[ -n $MANAGER_LOG && -s $MANAGER_LOG ]]; then
      REASON+=": $(grep -v '^ *$' "$MANAGER_LOG" | tail -n 1)"
    fi
    return 1
  fi
  local size
  size=$(screen_size)
  if [[ $size != "${DESKTOP_SCREEN_WIDTH}x$DESKTOP_SCREEN_HEIGHT" ]]; then
    REASON="its screen is $size, not ${DESKTOP_SCREEN_WIDTH}x$DESKTOP_SCREEN_HEIGHT"
    return 1
  fi
}

# ------------------------------------------------------------------ input

# Keys and clicks go through the X server's test extension, to the display
# that the desktop of the entry takes its input from.
input() {
  if [[ $KEYS_ON == outer ]]; then
    DISPLAY=$OUTER_DISPLAY xdotool "$@"
  else
    xdotool "$@"
  fi
}

press() { input key "$@"; }

sway_msg() { SWAYSOCK=$SWAYSOCK swaymsg "$@" >/dev/null; }

point_at() {
  case $CLICKS in
    sway) sway_msg seat - cursor set "$1" "$2" ;;
    *) input mousemove "$1" "$2" ;;
  esac
}

click_at() {
  point_at "$1" "$2" || return 1
  case $CLICKS in
    sway) sway_msg seat - cursor press button1 && sway_msg seat - cursor release button1 ;;
    *) input click 1 ;;
  esac
}

# The X windows from bottom to top as sway stacks them: each workspace's
# tiles, then its floating windows in their order.
sway_stacking_order() {
  SWAYSOCK=$SWAYSOCK swaymsg -t get_tree 2>/dev/null | jq -r '.. | objects |
    select(.type? == "workspace") |
    (.nodes | .. | objects | select(.window? != null) | .window),
    (.floating_nodes | .. | objects | select(.window? != null) | .window)'
  # Windows sway does not manage (override-redirect) are drawn above all it
  # manages, in the order they were shown; the program maps each raised, so
  # the X server's order is the same (xwininfo lists the root's children top
  # first).
  local id
  for id in $(root_children); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    is_viewable "$id" && printf '%d\n' "$id"
  done
}

# lies_below A B: window A lies below window B, as the desktop stacks them.
lies_below() {
  local order
  case $STACKING in
    sway) order=$(sway_stacking_order) ;;
    *)
      order=$(x_stacking_order)
      set -- "$(toplevel_of "$1")" "$(toplevel_of "$2")"
      ;;
  esac
  below_in "$order" "$1" "$2" && return 0
  NOTE="$1 and $2 in ${order//$'\n'/ }, bottom to top"
  return 1
}

# ------------------------------------------------------------- the program

# window_found TITLE VARIABLE: a viewable window has exactly this title;
# its id goes into VARIABLE.
window_found() {
  local found
  found=$(first_viewable_window --name "^$1\$") || return 1
  printf -v "$2" '%s' "$found"
}

windows_shown_or_gone() {
  window_found "$MAIN_TITLE" MAIN && window_found "$BACKDROP_TITLE" BACKDROP && return 0
  exited "$ABC_PID"
}

# Waits for the main window and the backdrop; sets MAIN and BACKDROP.
abc_windows_shown() {
  MAIN="" BACKDROP=""
  wait_until "$START_SECONDS" windows_shown_or_gone
  if [[ -n $MAIN && -n $BACKDROP ]]; then return 0; fi
  if exited "$ABC_PID"; then
    wait "$ABC_PID"
    NOTE="ended with exit code $?: $(head -c 200 "$LOG" | tr '\n' ' ')"
    ABC_PID=""
  else
    NOTE="not shown within $START_SECONDS s"
  fi
  return 1
}


# ---------------------------------------------------------------- the checks

# What a window is, for notes: one of the program's, or the window's name.
window_label() {
  local id=$1
  case $id in
    "") printf 'no window (none or the pointer root)' ;;
    "${MAIN:-}") printf 'the main window' ;;
    "${BACKDROP:-}") printf 'the backdrop' ;;
    "${HELP:-}") printf 'the help window' ;;
    *) printf 'window %s %s' "$id" "$(window_prop "$id" WM_NAME | sed -n 's/^[^=]*= //p')" ;;
  esac
}

# The predicates below are polled: each says why it fails, or nothing.
# No frame and no title bar: the window that holds it on the root (a frame
# of the manager's, if any) has exactly its place and size. Where the
# manager draws a border round every window (BORDERS=yes), in a frame or as
# the window's X border, the border is as wide on every side: no title bar.
undecorated() {
  local top got want
  NOTE=""
  top=$(toplevel_of "$1") || return 1
  if [[ $BORDERS == yes ]]; then
    local fx fy fw fh x y w h
    read -r fx fy fw fh <<<"$(window_geometry "$top" outer)"
    read -r x y w h <<<"$(window_geometry "$1" inside)"
    if ((x - fx == y - fy && x - fx == fx + fw - x - w && x - fx == fy + fh - y - h)); then return 0; fi
    NOTE="held at $x $y $w $h in a frame at $fx $fy $fw $fh"
    return 1
  fi
  want=$(window_geometry "$1")
  got=$(window_geometry "$top")
  [[ $got == "$want" ]] || NOTE="held in a frame at $(window_geometry "$top")"
  [[ $got == "$want" ]]
}

# placed_undecorated ID "X Y WIDTH HEIGHT": the window's pixels lie there,
# inside its X border (a manager may give a window one), and it has no frame
# or title bar.
placed_undecorated() { geometry_is "$1" "$2" inside && undecorated "$1"; }

# The panels on the screen, "X Y WIDTH HEIGHT" a line: viewable windows of the
# dock type, and bars along an edge of the screen, as wide or as high as the
# screen and at most a quarter of it the other way, whatever their type:
# some managers draw their own bar (spectrwm), some packaged set-ups start
# one that is shown without the manager (herbstluftwm's dzen2).
panels() {
  local id x y w h
  for id in $(root_children); do
    is_viewable "$id" || continue
    read -r x y w h <<<"$(window_geometry "$id" outer)"
    if window_prop "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DOCK ||
      ((w >= DESKTOP_SCREEN_WIDTH && h <= DESKTOP_SCREEN_HEIGHT / 4 &&
        (y <= 0 || y + h >= DESKTOP_SCREEN_HEIGHT))) ||
      ((h >= DESKTOP_SCREEN_HEIGHT && w <= DESKTOP_SCREEN_WIDTH / 4 &&
        (x <= 0 || x + w >= DESKTOP_SCREEN_WIDTH))); then
      printf '%s %s %s %s\n' "$x" "$y" "$w" "$h"
    fi
  done
}

dock_shown() { [[ -n $(panels) ]]; }

# The area the manager leaves to windows, "X Y WIDTH HEIGHT": the screen but
# its panels, as the manager states them (_NET_WORKAREA) and as they stand
# (awesome's bar is a dock left out of its work area; other managers state
# none).
work_area() {
  local area x y w h left top right bottom
  area=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | sed -n 's/^[^=]*= //p' |
    awk -F', *' 'NF >= 4 { print $1, $2, $3, $4 }')
  read -r x y w h <<<"${area:-0 0 $DESKTOP_SCREEN_WIDTH $DESKTOP_SCREEN_HEIGHT}"
  left=$x top=$y right=$((x + w)) bottom=$((y + h))
  while read -r x y w h; do
    [[ -n $x ]] || continue
    if ((w >= DESKTOP_SCREEN_WIDTH && y <= 0 && y + h > top)); then top=$((y + h)); fi
    if ((w >= DESKTOP_SCREEN_WIDTH && y + h >= DESKTOP_SCREEN_HEIGHT && y < bottom)); then bottom=$y; fi
    if ((h >= DESKTOP_SCREEN_HEIGHT && x <= 0 && x + w > left)); then left=$((x + w)); fi
    if ((h >= DESKTOP_SCREEN_HEIGHT && x + w >= DESKTOP_SCREEN_WIDTH && x < right)); then right=$x; fi
  done <<<"$(panels)"
  on_primary_monitor "$left" "$top" "$right" "$bottom"
}

# The window and its frame, if any, cover the work area: a manager may keep
# its panels above the backdrop and give it a border, but a tile, which
# shares the work area with others or leaves room for gaps, fails.
covers_work_area() {
  local top x y w h ax ay aw ah
  NOTE=""
  top=$(toplevel_of "$1") || return 1
  read -r x y w h <<<"$(window_geometry "$top" outer)"
  read -r ax ay aw ah <<<"$(work_area)"
  if ((x <= ax && y <= ay && x + w >= ax + aw && y + h >= ay + ah)); then return 0; fi
  NOTE="at $x $y $w $h with its frame; work area $ax $ay $aw $ah"
  return 1
}

# The window holds the keys: the X server's focus, and where the manager
# keeps one, its active window.
holds_keys() {
  NOTE=""
  has_input_focus "$1" || {
    NOTE="X focus on $(window_label "$(input_focus)")"
    return 1
  }
  [[ $ACTIVE == yes ]] || return 0
  is_active_here "$1"
}

loses_keys() { ! holds_keys "$1"; }

# keeps_keys SECONDS WINDOW: the window holds the keys the whole time.
keeps_keys() { holds_keys "$2" && ! wait_until "$1" loses_keys "$2"; }

# keys_come_back SECONDS WINDOW: the window holds the keys at the end of the
# time, and whenever they left it meanwhile, they were back within
# KEYS_BACK_MS.
keys_come_back() {
  local end_ms=$(($(now_ms) + $1 * 1000)) lost_ms why longest_ms=0 where=""
  while (($(now_ms) < end_ms)); do
    if holds_keys "$2"; then
      sleep "$DESKTOP_POLL_SECONDS"
      continue
    fi
    lost_ms=$(now_ms) why=$NOTE
    if ! wait_until_ms "$KEYS_BACK_MS" holds_keys "$2"; then
      NOTE="$why, and still $(($(now_ms) - lost_ms)) ms later: $NOTE"
      return 1
    fi
    if (($(now_ms) - lost_ms > longest_ms)); then longest_ms=$(($(now_ms) - lost_ms)) where=$why; fi
  done
  wait_until_ms "$KEYS_BACK_MS" holds_keys "$2" || return 1
  NOTE="never away"
  if [[ -n $where ]]; then NOTE="away at most $longest_ms ms: $where"; fi
}

# keys_stay SECONDS WINDOW: keeps_keys, or keys_come_back where the manager
# hands the keys to the backdrop on its own.
keys_stay() {
  case $POINTER_FOCUS in
    any) keys_come_back "$@" ;;
    *) keeps_keys "$@" ;;
  esac
}

keys_stay_how() { [[ $POINTER_FOCUS != any ]] || printf ' (or has them back within %d ms)' "$KEYS_BACK_MS"; }

# keys_back_after_hiding FILE: the main window held the keys within
# KEYS_BACK_MS of the moment the help window was seen hidden (see
# watch_hiding).
keys_back_after_hiding() {
  local back_ms
  hiding_seen "$1" || {
    NOTE="the help window was not seen hidden"
    return 1
  }
  wait_until "$((EVENT_SECONDS + 1))" test -e "$1.done"
  [[ -s $1.keys ]] || {
    NOTE="the main window did not hold the keys within $EVENT_SECONDS s"
    return 1
  }
  back_ms=$(($(cat "$1.keys") - $(cat "$1")))
  NOTE="after $back_ms ms"
  ((back_ms <= KEYS_BACK_MS))
}

is_active_here() {
  NOTE=""
  is_active "$1" || {
    NOTE="_NET_ACTIVE_WINDOW is $(window_label "$(active_window)")"
    return 1
  }
}

# watch_hiding WINDOW FILE: in the background, writes into FILE the moment
# the window is first seen hidden for good (still hidden HIDDEN_FOR_GOOD_MS
# later: a window taken from the manager, to be shown without it, is hidden
# for a moment), and into FILE.keys the moment the main window is first
# seen holding the keys after that (FILE.done once that is known), so that
# the checks made meanwhile cannot delay either sighting.
watch_hiding() {
  (
    local end_ms=$(($(now_ms) + HELP_HIDES_LATEST_MS)) hidden_ms keys_ms good_ms
    while wait_until_ms $((end_ms - $(now_ms))) not_viewable "$1"; do
      hidden_ms=$(now_ms) keys_ms="" good_ms=$(($(now_ms) + HIDDEN_FOR_GOOD_MS))
      # The keys are looked at first: on a loaded machine each look takes
      # a while, and the one at the window would delay theirs.
      while :; do
        if [[ -z $keys_ms ]] && holds_keys "$MAIN"; then keys_ms=$(now_ms); fi
        if (($(now_ms) >= good_ms)) || is_viewable "$1"; then break; fi
        sleep "$DESKTOP_POLL_SECONDS"
      done
      is_viewable "$1" && continue
      printf '%s\n' "$hidden_ms" >"$2.part" && mv "$2.part" "$2"
      if [[ -z $keys_ms ]] && wait_until "$EVENT_SECONDS" holds_keys "$MAIN"; then keys_ms=$(now_ms); fi
      [[ -z $keys_ms ]] || printf '%s\n' "$keys_ms" >"$2.keys"
      : >"$2.done"
      break
    done
  ) &
  desktop_track $!
}

hiding_seen() { [[ -s $1 ]]; }

# help_hides_in_time FILE F1_MS: the help window hid neither before its time
# nor much later, counted from F1.
help_hides_in_time() {
  if ! wait_until_ms $(($2 + HELP_HIDES_LATEST_MS + HIDDEN_FOR_GOOD_MS - $(now_ms))) hiding_seen "$1"; then
    NOTE="still shown $(($(now_ms) - $2)) ms after F1"
    return 1
  fi
  local after_ms=$(($(cat "$1") - $2))
  NOTE="after $after_ms ms"
  ((after_ms >= HELP_HIDES_EARLIEST_MS && after_ms <= HELP_HIDES_LATEST_MS))
}

help_placed() { placed_undecorated "$HELP" "$HELP_LEFT $HELP_TOP $HELP_WIDTH $HELP_HEIGHT"; }

# watch_place WINDOW GEOMETRY FILE: in the background, until FILE.stop
# exists, writes into FILE a line "MS X Y WIDTH HEIGHT" each time the window
# is seen at a place other than GEOMETRY, and "MS back" when it is first
# seen at GEOMETRY again.
watch_place() {
  (
    local got away=no
    while [[ ! -e $3.stop ]]; do
      got=$(window_geometry "$1" inside)
      if [[ $got != "$2" ]]; then
        printf '%s %s\n' "$(now_ms)" "$got" >>"$3"
        away=yes
      elif [[ $away == yes ]]; then
        printf '%s back\n' "$(now_ms)" >>"$3"
        away=no
      fi
      sleep "$PLACE_POLL_SECONDS"
    done
  ) &
  desktop_track $!
}

# stayed_in_place FILE: the window watch_place watched was never seen
# elsewhere, or, where the manager moves windows on its own long after
# placing them (MOVES_BACK_MS above 0), was seen back in its place within
# MOVES_BACK_MS each time; ends the watch.
stayed_in_place() {
  # A move seen just now is given its time to be put right.
  ((MOVES_BACK_MS == 0)) || wait_until_ms "$MOVES_BACK_MS" not_away "$1"
  : >"$1.stop"
  sleep "$PLACE_POLL_SECONDS"
  NOTE=""
  [[ ! -s $1 ]] && return 0
  NOTE="seen at $(cut -d' ' -f2- "$1" | grep -v '^back$' | sort -u | head -n 3 | tr '\n' ';')"
  ((MOVES_BACK_MS > 0)) || return 1
  local longest_ms
  longest_ms=$(awk '
    $2 == "back" { if (away != "") { if ($1 - away > longest) longest = $1 - away; away = "" }; next }
    away == "" { away = $1 }
    END { if (away != "") print "never"; else print longest + 0 }' "$1")
  if [[ $longest_ms == never ]]; then
    NOTE="$NOTE and not back"
    return 1
  fi
  NOTE="$NOTE back after at most $longest_ms ms"
  ((longest_ms <= MOVES_BACK_MS))
}

# not_away FILE: the window watch_place watches was last seen in its place.
not_away() { [[ ! -s $1 || $(tail -n 1 "$1") == *" back" ]]; }

stays_in_place_how() { ((MOVES_BACK_MS == 0)) || printf ' (or is back within %d ms)' "$MOVES_BACK_MS"; }

# record_places TITLE FILE: in the background, the places where windows of
# that title show, as the server reports them (abc-place-watch), from now
# on; returns once the recorder hears of every new window.
record_places() {
  "$PLACE_WATCH" "$1" >"$2" 2>/dev/null &
  desktop_track $!
  wait_until "$EVENT_SECONDS" grep -q '^ready$' "$2"
}

# shown_only_at FILE GEOMETRY: every place that record_places saw a window
# shown at is GEOMETRY, and it saw one shown.
shown_only_at() {
  local places
  places=$(awk '$2 == "shown" { print $3, $4, $5, $6 }' "$1" | sort | uniq -c | sed 's/^ *//')
  NOTE="shown at: ${places//$'\n'/; }"
  [[ -n $places ]] && ! awk '$2 == "shown" { print $3, $4, $5, $6 }' "$1" | grep -v -x -q "$2"
}

help_settled() { help_placed && lies_below "$MAIN" "$HELP" && holds_keys "$HELP"; }

# help_settles FILE CMD [ARGS...]: waits until CMD holds while the help
# window is shown, for as long as it may be: false once the window has been
# seen hidden (FILE, see watch_hiding) without CMD holding. On a loaded
# machine one look at the windows may take a second or more.
help_settles() {
  local file=$1
  shift
  wait_until_ms "$HELP_HIDES_LATEST_MS" settled_or_hidden "$file" "$@" && ! hiding_seen "$file"
}

settled_or_hidden() {
  local file=$1
  shift
  hiding_seen "$file" || "$@"
}

# seen_or SEEN CMD [ARGS...]: true when SEEN is yes (the condition was seen
# to hold already), else CMD's verdict.
seen_or() {
  local seen=$1
  shift
  [[ $seen == yes ]] || "$@"
}

# One run of the program on the desktop as a user meets it.
session() {
  local f1_ms hidden where moved places settled
  HELP=""
  start_abc
  check "shows its main window and the backdrop" abc_windows_shown || {
    stop_abc
    return
  }
  check "main window ${MAIN_WIDTH} x $MAIN_HEIGHT at ($MAIN_LEFT, $MAIN_TOP)" \
    wait_until "$EVENT_SECONDS" geometry_is "$MAIN" "$MAIN_LEFT $MAIN_TOP $MAIN_WIDTH $MAIN_HEIGHT" inside
  check "main window has no frame and no title bar" wait_until "$EVENT_SECONDS" undecorated "$MAIN"
  check "backdrop covers the screen but the desktop's panels (not a tile)" \
    wait_until "$EVENT_SECONDS" covers_work_area "$BACKDROP"
  check "backdrop lies below the main window" wait_until "$EVENT_SECONDS" lies_below "$BACKDROP" "$MAIN"
  if [[ $ACTIVE == yes ]]; then
    check "main window is active" wait_until "$EVENT_SECONDS" is_active_here "$MAIN"
  fi
  check "main window holds the keyboard focus" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"

  if [[ $CLICKS != none ]]; then
    # Where the focus follows the pointer, the backdrop must not take it.
    # The point lies on the backdrop below the main window, off the panels.
    read -r area_x area_y area_w area_h <<<"$(work_area)"
    BACKDROP_POINT=($((area_x + BACKDROP_POINT_INSET)) $((area_y + area_h - 1 - BACKDROP_POINT_INSET)))
    if [[ $BACKDROP_POINT_AT == bottom ]]; then BACKDROP_POINT[0]=$((area_x + area_w / 2)); fi
    # Whatever the manager does as its focus goes to the backdrop and back,
    # the main window stays where it is.
    moved=$(desktop_tmp)/main-moved
    watch_place "$MAIN" "$MAIN_LEFT $MAIN_TOP $MAIN_WIDTH $MAIN_HEIGHT" "$moved"
    point_at "${BACKDROP_POINT[@]}"
    check "the pointer over the backdrop leaves the keys with the main window$(keys_stay_how)" \
      keys_stay "$CLICK_WATCH_SECONDS" "$MAIN"
    click_at "${BACKDROP_POINT[@]}"
    check "a click on the backdrop leaves the keys with the main window$(keys_stay_how)" \
      keys_stay "$CLICK_WATCH_SECONDS" "$MAIN"
    check "a click on the backdrop does not raise it" lies_below "$BACKDROP" "$MAIN"
    check "the main window stays at ($MAIN_LEFT, $MAIN_TOP) meanwhile$(stays_in_place_how)" \
      stayed_in_place "$moved"
  fi

  # The pointer stays over the backdrop: where the focus follows the
  # pointer, F1 must still reach the main window. Where the click took the
  # keys, the user clicks the main window to get them back, and the help
  # window is still worth checking.
  where="with the pointer over the backdrop"
  [[ $CLICKS != none ]] || where="(no pointer)"
  if [[ $CLICKS != none ]] && ! holds_keys "$MAIN"; then
    click_at "${MAIN_POINT[@]}"
    check "a click on the main window gives it the keys back" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
    where="after a click on the main window"
  fi
  places=$(desktop_tmp)/help-places
  if [[ $WATCH_PLACES == yes ]]; then record_places "$HELP_TITLE" "$places"; fi
  f1_ms=$(now_ms)
  press F1
  HELP=$(find_window "$EVENT_SECONDS" --name "$HELP_TITLE")
  check "F1 $where shows the help window" test -n "$HELP"
  if [[ -n $HELP ]]; then
    hidden=$(desktop_tmp)/help-hidden
    watch_hiding "$HELP" "$hidden"
    # The help window lives 5 s: its place, stacking and keys are waited
    # for together, and then each is judged. Where all three were seen
    # together, that sighting is the verdict: on a loaded machine, looking
    # at each again may come after the window hid.
    settled=""
    if help_settles "$hidden" help_settled; then settled=yes; fi
    check "help window $HELP_WIDTH x $HELP_HEIGHT at ($HELP_LEFT, $HELP_TOP), undecorated" \
      seen_or "$settled" help_placed
    if [[ $WATCH_PLACES == yes ]]; then
      check "help window never shown anywhere else, not even for a moment" \
        shown_only_at "$places" "$HELP_LEFT $HELP_TOP $HELP_WIDTH $HELP_HEIGHT"
    fi
    check "help window lies above the main window" seen_or "$settled" lies_below "$MAIN" "$HELP"
    check "help window holds the keys while shown" seen_or "$settled" holds_keys "$HELP"
    check "help window hides about 5 s after F1" help_hides_in_time "$hidden" "$f1_ms"
    check "then the main window holds the keys again within $KEYS_BACK_MS ms" \
      keys_back_after_hiding "$hidden"
  fi
  # Whatever the manager did meanwhile, the main window is where it was.
  check "the main window is still at ($MAIN_LEFT, $MAIN_TOP)" \
    geometry_is "$MAIN" "$MAIN_LEFT $MAIN_TOP $MAIN_WIDTH $MAIN_HEIGHT" inside
  press Left Right Escape
  check "arrows, then Escape: exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "nothing on stderr" test ! -s "$LOG"
  stop_abc
}

# ------------------------------------------------------ the piece at a scale

# The seeded run's shot of a scaled main window is taken this long after
# the window is seen, once it shows a frame (the hint, drawn by the font
# and so no enlarged frame, shows 2 s after the start; its rows are left
# out where it may show).
SCALED_SHOT_MS=800

# scale_source_on: the session asks for scale SCALE the way SCALE_FROM says:
# option (--scale), gdk (GDK_SCALE) or xft (the Xft.dpi resource, as xrdb
# loads it).
scale_source_on() {
  case $SCALE_FROM in
    option) ABC_ARGS=(--scale "$SCALE") ;;
    gdk) export GDK_SCALE=$SCALE ;;
    xft) printf 'Xft.dpi:\t%d\n' $((96 * SCALE)) | xrdb -merge ;;
  esac
}

scale_source_off() {
  ABC_ARGS=()
  unset GDK_SCALE
}

# scaled_shot_rgb OUT: the main window's pixels, raw 8-bit RGB.
scaled_shot_rgb() {
  local dump
  dump=$(desktop_tmp)/scaled.xwd
  xwd -id "$MAIN" -silent >"$dump" && xwd_region_rgb "$dump" 0 0 "$MAIN_WIDTH" "$MAIN_HEIGHT" "$1"
}

# scaled_frame_drawn OUT: the main window shows more than black.
scaled_frame_drawn() {
  scaled_shot_rgb "$1" || return 1
  [[ $(convert -size "${MAIN_WIDTH}x$MAIN_HEIGHT" -depth 8 "rgb:$1" -format '%[fx:maxima]' info:) != 0 ]]
}

# enlarged_frame_shown SHOT: the shot is one of the exporter's frames for
# the seeded run enlarged by whole pixels (SCALE x SCALE squares), exactly,
# outside the hint's rows; the frame is found from the shot's squares and
# the pair and a diff image are kept where they differ.
enlarged_frame_shown() {
  local shot=$1 dir w=${UNSCALED_MAIN[0]} h=${UNSCALED_MAIN[1]} squares k frame enlarged
  dir=$(desktop_tmp)/scaled-frames
  mkdir -p "$dir"
  squares=$dir/squares.rgb
  # Each square's top-left pixel: the frame, if the squares are whole.
  convert -size "${MAIN_WIDTH}x$MAIN_HEIGHT" -depth 8 "rgb:$shot" -sample "${w}x$h!" -depth 8 "rgb:$squares"
  "$FRAMES_TOOL" --seed "$FAKE_SEED" --out "$dir" --frames "$SCALED_FRAMES" >"$dir/exporter.log" 2>&1 || {
    NOTE="abc-frames failed"
    return 1
  }
  # body_of cuts pictures of the main window's size at scale 1.
  MAIN_WIDTH=$w MAIN_HEIGHT=$h body_of "$squares" "$dir/squares-body.rgb"
  for ((k = 0; k < SCALED_FRAMES; k++)); do
    frame=$dir/frame.rgb
    convert "$(printf '%s/frame-%05d.png' "$dir" "$k")" -depth 8 "rgb:$frame"
    MAIN_WIDTH=$w MAIN_HEIGHT=$h body_of "$frame" "$dir/frame-body.rgb"
    cmp -s "$dir/squares-body.rgb" "$dir/frame-body.rgb" || continue
    enlarged=$dir/enlarged.rgb
    convert -size "${w}x$h" -depth 8 "rgb:$frame" -sample "${MAIN_WIDTH}x$MAIN_HEIGHT!" -depth 8 "rgb:$enlarged"
    # The hint, drawn by the font at the scale, is no enlarged frame: its
    # rows are left out when it shows.
    without_hint_rows "$shot" "$dir/shot-body.rgb"
    without_hint_rows "$enlarged" "$dir/enlarged-body.rgb"
    if cmp -s "$dir/shot-body.rgb" "$dir/enlarged-body.rgb"; then
      NOTE="frame $k"
      return 0
    fi
    NOTE="frame $k's squares, but not whole squares"
    keep_scaled_mismatch "$shot" "$enlarged"
    return 1
  done
  NOTE="no exported frame among the first $SCALED_FRAMES"
  keep_scaled_mismatch "$shot" "$shot"
  return 1
}

# without_hint_rows RGB OUT: a main window's picture at the scale without
# the hint's rows.
without_hint_rows() {
  local line=$((MAIN_WIDTH * BYTES_PER_RGB))
  {
    head -c $((HINT_TOP * SCALE * line)) "$1"
    tail -c $(((UNSCALED_MAIN[1] - HINT_TOP - HINT_ROWS) * SCALE * line)) "$1"
  } >"$2"
}

keep_scaled_mismatch() {
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/abc-scaled-mismatch.XXXXXX")
  convert -size "${MAIN_WIDTH}x$MAIN_HEIGHT" -depth 8 "rgb:$1" "$dir/screen.png"
  convert -size "${MAIN_WIDTH}x$MAIN_HEIGHT" -depth 8 "rgb:$2" "$dir/exporter-enlarged.png"
  compare "$dir/screen.png" "$dir/exporter-enlarged.png" "$dir/diff.png" 2>/dev/null
  NOTE+="; screen, exporter and diff kept in $dir"
}

# The exporter's frames a scaled shot is looked for among: the shot comes
# about a second after the start, seconds later on a loaded machine.
SCALED_FRAMES=150

# One session at scale SCALE (see session), then the pixels: started with
# its random seed fixed, the main window shows the exporter's frame
# enlarged by whole pixels.
scaled_session() {
  local library shot seen_ms
  scale_source_on
  session
  library=$(faketime_library) || {
    skip "the pixels at scale $SCALE" "libfaketime is not installed"
    scale_source_off
    return
  }
  start_abc LD_PRELOAD="$library" FAKETIME="$FAKE_DAY_TIME" FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC
  if check "seeded: shows its main window" abc_windows_shown; then
    seen_ms=$(now_ms)
    check "seeded: main window $MAIN_WIDTH x $MAIN_HEIGHT" \
      wait_until "$EVENT_SECONDS" geometry_is "$MAIN" "$MAIN_LEFT $MAIN_TOP $MAIN_WIDTH $MAIN_HEIGHT" inside
    sleep_until_after_ms "$seen_ms" "$SCALED_SHOT_MS"
    shot=$(desktop_tmp)/scaled-shot.rgb
    # On a loaded machine the first frame may come later; the shot is
    # taken with the program stopped, so that it holds one whole frame.
    wait_until "$EVENT_SECONDS" scaled_frame_drawn "$shot"
    kill -STOP "$ABC_PID"
    local read_ok=yes
    scaled_shot_rgb "$shot" || read_ok=no
    kill -CONT "$ABC_PID"
    if [[ $read_ok == yes ]]; then
      check "its pixels are the exporter's frame, each pixel a $SCALE x $SCALE square" \
        enlarged_frame_shown "$shot"
    else
      check "the main window can be read" false
    fi
  fi
  stop_abc
  scale_source_off
}

# sleep_until_after_ms START_MS DELAY_MS: sleeps until DELAY_MS after START_MS.
sleep_until_after_ms() {
  local left=$(($1 + $2 - $(now_ms)))
  if ((left > 0)); then sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"; fi
}

# ------------------------------------------------------------------ the rows

# have_all PROGRAM...: every program is installed; sets MISSING to the first
# one that is not.
have_all() {
  local program
  for program in "$@"; do
    if ! command -v "$program" >/dev/null; then
      MISSING=$program
      return 1
    fi
  done
}

# run_desktop NAME ENTRY: one row. ENTRY NAME describes its desktop (after
# desktop_defaults) and fails for a name it does not know, which ends the
# script with exit code 2. A desktop whose programs are not installed, or
# that cannot start here, prints "skip" with the reason and counts neither
# way; on one that is up (or where START is empty: the row starts its own),
# RUN runs, its checks written down only where MODE is notes. Adds the
# row's line to SUMMARY.
SUMMARY=()
DESKTOPS_START_MS=$(now_ms)
run_desktop() {
  local name=$1 entry=$2 row_ms passed_before=$PASSED failed_before=$FAILED
  CONTEXT="$name: "
  CHECKS_ARE_NOTES=""
  desktop_tmp >/dev/null
  desktop_defaults
  if ! "$entry" "$name"; then
    printf 'unknown row %s\n' "$name" >&2
    exit 2
  fi
  if ((${#MANAGER[@]} > 0)); then NEEDS+=("${MANAGER[0]}"); fi
  NEEDS+=(dbus-run-session)
  if ! have_all "${NEEDS[@]}"; then
    skip "($MISSING is not installed)"
    SUMMARY+=("$name: skipped, $MISSING is not installed")
    return
  fi
  row_ms=$(now_ms)
  if [[ -z $START ]] || desktop_up; then
    if [[ $MODE == notes ]]; then CHECKS_ARE_NOTES=yes; fi
    "$RUN"
    SUMMARY+=("$(printf '%s: %d ok, %d failed, %d s%s' "$name" $((PASSED - passed_before)) \
      $((FAILED - failed_before)) $((($(now_ms) - row_ms) / 1000)) "${CHECKS_ARE_NOTES:+ (notes)}")")
  else
    skip "(cannot start here: $REASON)"
    SUMMARY+=("$name: skipped, cannot start here")
  fi
  stop_abc
  desktop_cleanup
  unset XAUTHORITY
  # shellcheck disable=SC2034 # read by check
  CONTEXT=""
}

# Prints a line a row, the run time and the counts; fails when a check did.
desktops_summary() {
  printf '%s\n' "${SUMMARY[@]}"
  if ((SKIPPED > 0)); then printf '%d row(s) skipped\n' "$SKIPPED"; fi
  printf 'run time %d s\n' $((($(now_ms) - DESKTOPS_START_MS) / 1000))
  check_summary
}
