#!/usr/bin/env bash
# Runs the real program under the window managers and compositors people
# use, one desktop after another, each on a fresh 1024 x 768 screen with the
# manager started and settled first, and checks on each what a user relies
# on: the main window centred and undecorated, the backdrop covering the
# screen behind it, the main window active and holding the keyboard, the
# pointer over the backdrop and a click on it changing nothing (the main
# window staying in its place meanwhile), F1's help window in its place and
# hiding itself about 5 s later with the keys back in the main window, and
# the arrows and Escape ending the program with exit code 0 and nothing on
# stderr. Two runs under openbox add the start-up race (the program started
# together with the manager, as a session's autostart does) and the session
# signals early in start-up. Four more under openbox give the screen
# another shape: two monitors side by side with the primary one left or
# right, where the piece belongs on the primary one, three of which the
# primary one is removed while the piece runs, and a screen that grows
# while the piece runs, which the backdrop follows and the main window
# ignores.
#
#   tests/desktop/desktop_matrix.sh BUILD_DIR [DESKTOP...]
#
# DESKTOP is one of the names in desktop_entry below (all of them unless
# given). A desktop whose manager is not installed or cannot start here
# prints "skip" with the reason and counts neither way. Desktops marked as
# notes (weston) have their results written down as "note yes|no":
# there the program cannot be made to comply, or the desktop offers no way
# to. Prints one line a check and closes with "N passed, N failed"; exits
# non-zero when any check failed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"

BUILD_DIR=${1:?usage: desktop_matrix.sh BUILD_DIR [DESKTOP...]}
shift
ALL_DESKTOPS=(openbox xfwm4 metacity kwin_x11 icewm fluxbox awesome i3 spectrwm xmonad herbstluftwm
  evilwm lwm ratpoison none mutter sway kwin_wayland twm weston weston-nested openbox-race
  openbox-signals monitors-left monitors-right monitor-removed screen-resize help-windows error-box)
DESKTOPS=("$@")
if ((${#DESKTOPS[@]} == 0)); then DESKTOPS=("${ALL_DESKTOPS[@]}"); fi

ABC=$(find_program abc) || exit 1
MANAGER_PROBE=$(find_program abc-manager-probe) || exit 1
PLACE_WATCH=$(find_program abc-place-watch) || exit 1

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
# How often a window's place is looked at while it must stay where it is.
PLACE_POLL_SECONDS=0.02
# A window hidden this long is hidden for good.
HIDDEN_FOR_GOOD_MS=1000
# The help window hides 5 s after its creation; polling sees it late,
# never early.
HELP_HIDES_EARLIEST_MS=4900
HELP_HIDES_LATEST_MS=9000
# How long the help window's place, stacking and keys are waited for, well
# inside its life.
HELP_SETTLE_SECONDS=3
# A point in the main window. The point on the backdrop is worked out on each
# desktop (backdrop_point): a corner of the screen may be a panel's.
MAIN_POINT=(512 384)
# How far inside the work area's lower left corner the backdrop is pointed at.
BACKDROP_POINT_INSET=5
# The start-up race: starts of the program together with the manager, and
# how long each may take to show its main window.
RACE_STARTS=20
RACE_SHOW_SECONDS=5
# Signals come this soon after the program is started.
SIGNAL_DELAYS_MS=(50 200)
STOP_SECONDS=2

SKIPPED=0
skip() {
  SKIPPED=$((SKIPPED + 1))
  printf 'skip %s%s\n' "$CONTEXT" "$1"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

sleep_ms() { sleep "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"; }

have_all() {
  local program
  for program in "$@"; do
    if ! command -v "$program" >/dev/null; then
      MISSING=$program
      return 1
    fi
  done
}

# ------------------------------------------------------------- the desktops

# desktop_entry NAME: how that desktop runs here. Sets
#   NEEDS     the programs it needs; without one of them it is skipped
#   START     the function that starts it and exports DISPLAY (and
#             XAUTHORITY) for the program: start_x11 runs MANAGER on Xvfb;
#             empty for a run that starts its own
#   MANAGER   for start_x11: the window manager's command, empty for none
#   USER_CONFIG  a file to copy into the manager's home folder, where, and
#             optionally a sed expression to apply to the copy
#   READY     what shows that the manager has settled: ewmh (it announces
#             itself with _NET_SUPPORTING_WM_CHECK), frames (it has made
#             windows of its own on the root), redirect (it has taken the
#             root's substructure, as every manager does: for one that
#             announces itself in no other way), panel (ewmh, and a panel of
#             the type dock is shown: the packaged start-up script that
#             starts it has run) or nothing
#   ACTIVE    yes where the manager keeps _NET_ACTIVE_WINDOW
#   POINTER_FOCUS  none where the pointer and clicks over the backdrop must
#             leave the keys with the main window the whole time; any where
#             the manager's focus follows the pointer and it gives the
#             backdrop the keys whatever the backdrop asks: there the keys
#             must come back to the main window within KEYS_BACK_MS
#   KEYS_ON   the display that keys and clicks go to through the X test
#             extension: the program's, or the outer one for a compositor
#             nested in a window. A compositor hands its keyboard's keys to
#             Xwayland, which gives them to its X focus, so keys sent
#             straight into Xwayland land where the user's keys would
#   CLICKS    xtest, or sway: clicks made by sway's own seat, which sway
#             acts on as on a user's (a click sent into Xwayland passes it
#             by), or none where the seat has no pointer
#   STACKING  x (the X server's stacking) or sway (sway's tree: Xwayland's
#             stacking does not follow sway's)
#   BORDERS   yes where the manager draws a border of its own around every
#             window, whatever the window asks (awesome's packaged theme,
#             spectrwm): there, undecorated means no title bar, a border as
#             wide on every side
#   MODE      checks, or notes where the results are written down only
#   WATCH_PLACES  yes where the help window's places are recorded from the
#             server's reports (abc-place-watch) from the moment it is
#             made: it must never show anywhere but its place, not even for
#             a moment, where the manager places dialogs by rules of its own
#   RUN       the function that drives the program: session by default
desktop_entry() {
  NEEDS=() START=start_x11 MANAGER=() USER_CONFIG=() READY=ewmh ACTIVE=yes KEYS_ON=program
  CLICKS=xtest STACKING=x MODE=checks RUN=session BORDERS=no POINTER_FOCUS=none WATCH_PLACES=no
  display_layout "${STANDARD_SCREEN[@]}" ""
  case $1 in
    openbox) MANAGER=(openbox --sm-disable) ;;
    xfwm4) MANAGER=(xfwm4 --compositor=off) ;;
    metacity) MANAGER=(metacity --sm-disable --no-composite) ;;
    kwin_x11) MANAGER=(kwin_x11) ;;
    icewm) MANAGER=(icewm) ;;
    # Without a wallpaper program installed, the packaged style's wallpaper
    # makes fluxbox pop up an xmessage window a moment after it starts,
    # which then takes the focus from whatever is showing. The packaged
    # overlay's own line that keeps styles from setting the wallpaper,
    # enabled, stops it: the tests are about this program, not that message.
    fluxbox)
      MANAGER=(fluxbox)
      USER_CONFIG=(/etc/X11/fluxbox/overlay .fluxbox/overlay 's/^! background: none/background: none/')
      ;;
    # The packaged rc.lua gives every normal window and dialog a title bar,
    # whatever the window asks; awesome's documented way to honour a window
    # that asks for none (requests_no_titlebar) is this one-line change.
    awesome)
      MANAGER=(awesome) BORDERS=yes
      USER_CONFIG=(/etc/xdg/awesome/rc.lua .config/awesome/rc.lua
        's/properties = { titlebars_enabled = true }/properties = { titlebars_enabled = function(c) return not c.requests_no_titlebar end }/')
      ;;
    # The packaged configuration, as the user's own: without one, i3 starts
    # its first-run wizard, which holds the keyboard.
    i3) MANAGER=(i3) USER_CONFIG=(/etc/i3/config .config/i3/config) ;;
    # The packaged configuration (/etc/spectrwm.conf). spectrwm frames every
    # window with a 1-pixel border that no window can ask away, names as
    # active window whichever it focused itself last (the X focus is what
    # counts there), and its focus follows the pointer. It centres every
    # dialog, the help window too, until asked to put it back.
    spectrwm) MANAGER=(spectrwm) ACTIVE=no BORDERS=yes POINTER_FOCUS=any WATCH_PLACES=yes ;;
    # The built-in configuration, as a user without ~/.xmonad has it: no
    # EWMH at all, a 1-pixel border round every window it manages, and the
    # focus follows the pointer. xmonad keeps its own stacking order, so the
    # program shows its windows that stay on top without it from the first
    # help window on.
    xmonad) MANAGER=(xmonad) READY=redirect ACTIVE=no POINTER_FOCUS=any BORDERS=yes ;;
    # The packaged autostart, which loads the rules (fixed-size windows and
    # dialogs float) and starts the panel (dzen2). Its theme gives every
    # window a title bar, so the program shows its windows that stay on top
    # without it: they are no active window of its.
    herbstluftwm) MANAGER=(herbstluftwm) READY=panel ACTIVE=no ;;
    # The focus follows the pointer, and goes to the backdrop too, which
    # evilwm then names as its active window while the program has taken the
    # keys back: the X focus is what counts there.
    evilwm) MANAGER=(evilwm) READY=redirect ACTIVE=no POINTER_FOCUS=any ;;
    # lwm gives every window a title bar, so the program takes its windows
    # that stay on top from it; lwm withdraws a window but keeps it in its
    # frame, and goes on moving it as its own whenever its focus changes
    # (the pointer entering the backdrop is enough). Its focus follows the
    # pointer, to the backdrop too.
    lwm) MANAGER=(lwm) ACTIVE=no POINTER_FOCUS=any ;;
    # ratpoison gives every window a 1-pixel X border and centres every
    # window it maps whatever its position hints say: the main window's
    # place is the centre anyway, the help window's is not.
    ratpoison) MANAGER=(ratpoison) READY=redirect ACTIVE=no BORDERS=yes WATCH_PLACES=yes ;;
    none) READY=nothing ACTIVE=no ;;
    # twm gives every window a title bar (it reads no request for none), so
    # the program shows its windows that stay on top without it; its focus
    # follows the pointer.
    twm) MANAGER=(twm) READY=frames ACTIVE=no POINTER_FOCUS=any ;;
    mutter) START=start_mutter NEEDS=(mutter Xwayland) ;;
    # sway centres every floating X window and raises a clicked one, so the
    # program shows its topmost windows without the manager there; sway's
    # active window then stays on the backdrop, which hands the X focus on.
    sway)
      START=start_sway NEEDS=(sway Xwayland setpriv xhost swaymsg jq) CLICKS=sway STACKING=sway
      ACTIVE=no
      ;;
    kwin_wayland) START=start_kwin_wayland NEEDS=(kwin_wayland Xwayland) ;;
    # weston hands an X window the focus through its seat's keyboard;
    # what holds is written down with and without one. Headless, the seat
    # has neither keyboard nor pointer (and a pointer motion sent into its
    # Xwayland ends that Xwayland: no clicks there); nested in a window on
    # Xvfb, the seat has that window's keyboard and pointer.
    weston) START=start_weston_headless NEEDS=(weston Xwayland) MODE=notes CLICKS=none ;;
    weston-nested) START=start_weston_nested NEEDS=(weston Xwayland) MODE=notes KEYS_ON=outer ;;
    # Starts its desktops itself, one a run.
    openbox-race) START="" RUN=race NEEDS=(openbox) ;;
    openbox-signals) MANAGER=(openbox --sm-disable) RUN=signals ;;
    monitors-left | monitors-right | monitor-removed | screen-resize) display_entry "$1" ;;
    *) resource_entry "$1" || return 1 ;;
  esac
  if ((${#MANAGER[@]} > 0)); then NEEDS+=("${MANAGER[0]}"); fi
  NEEDS+=(dbus-run-session)
}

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
  desktop_start_group "$log" env "${environment[@]}" dbus-run-session -- "$@"
}

start_x11() {
  desktop_xvfb_start "$DEPTH" || {
    REASON="Xvfb does not start"
    return 1
  }
  ((${#MANAGER[@]} == 0)) && return 0
  MANAGER_LOG=$(desktop_tmp)/manager.log
  start_manager "$MANAGER_LOG" "${MANAGER[@]}"
}

# The compositors run their Xwayland themselves; a probe that they start as
# their client once it is set up writes the display's name and
# authorisation. mutter ends when its client does, so the probe then stays
# until the compositor's process group ends; its leader's id comes in a
# file of its own, as the probe may be started detached from the compositor.
#   make_probe OUT [USER]: with USER, the probe first lets that user's
#   programs connect too (a compositor run as another user than the tests).
make_probe() {
  local out=$1 grant=""
  local probe=${out%/*}/probe.sh
  if [[ -n ${2:-} ]]; then grant="xhost +si:localuser:$2 >/dev/null"; fi
  cat >"$probe" <<EOF
#!/bin/sh
$grant
printf 'DISPLAY=%s\nXAUTHORITY=%s\n' "\$DISPLAY" "\${XAUTHORITY:-}" >"$out.part" && mv "$out.part" "$out"
tries=0
while [ ! -s "$out.pid" ] && [ \$tries -lt 100 ]; do sleep 0.1; tries=\$((tries + 1)); done
[ -s "$out.pid" ] && exec tail --pid="\$(cat "$out.pid")" -f /dev/null
EOF
  chmod 755 "$probe"
  printf '%s' "$probe"
}

probe_written() { [[ -s $1 ]]; }

# use_probe FILE: tells the probe the compositor's group and exports what
# it wrote.
use_probe() {
  printf '%s\n' "$GROUP_PID" >"$1.pid.part" && mv "$1.pid.part" "$1.pid"
  wait_until "$MANAGER_START_SECONDS" probe_written "$1" || {
    REASON="no Xwayland display within $MANAGER_START_SECONDS s"
    return 1
  }
  DISPLAY=$(sed -n 's/^DISPLAY=//p' "$1")
  XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' "$1")
  export DISPLAY
  if [[ -n $XAUTHORITY ]]; then export XAUTHORITY; else unset XAUTHORITY; fi
}

wayland_socket_name() { printf 'abc-matrix-%s-%s' "$1" "$$"; }

# Xwayland puts its socket in /tmp/.X11-unix; mutter refuses that folder
# unless it is writable by all, as an X server leaves it, and makes it
# otherwise when it is missing.
x11_socket_folder() {
  [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true
}

start_mutter() {
  local out probe
  out=$(desktop_tmp)/xwayland.env
  probe=$(make_probe "$out")
  x11_socket_folder
  MANAGER_LOG=$(desktop_tmp)/manager.log
  start_manager "$MANAGER_LOG" mutter --wayland --headless \
    --virtual-monitor "${DESKTOP_SCREEN_WIDTH}x$DESKTOP_SCREEN_HEIGHT" \
    --wayland-display "$(wayland_socket_name mutter)" -- "$probe"
  use_probe "$out"
}

# kwin_wayland is installed with a file capability that a container's
# bounding set may not allow (exec then fails with EPERM); a copy without it
# runs the same.
kwin_wayland_program() {
  local copy
  if kwin_wayland --version >/dev/null 2>&1; then
    printf 'kwin_wayland'
    return 0
  fi
  copy=$(desktop_tmp)/kwin_wayland
  cp "$(command -v kwin_wayland)" "$copy" && "$copy" --version >/dev/null 2>&1 && printf '%s' "$copy"
}

start_kwin_wayland() {
  local out probe program
  out=$(desktop_tmp)/xwayland.env
  probe=$(make_probe "$out")
  program=$(kwin_wayland_program) || {
    REASON="kwin_wayland does not run here"
    return 1
  }
  MANAGER_LOG=$(desktop_tmp)/manager.log
  # Its software compositing with OpenGL (llvmpipe) takes a core of its
  # own; painting with the CPU directly is lighter.
  start_manager "$MANAGER_LOG" env KWIN_COMPOSE=Q "$program" --virtual --xwayland --no-lockscreen \
    --no-global-shortcuts --socket "$(wayland_socket_name kwin)" \
    --width "$DESKTOP_SCREEN_WIDTH" --height "$DESKTOP_SCREEN_HEIGHT" "$probe"
  use_probe "$out"
}

# sway refuses to run as root: there it runs as the unprivileged user
# nobody, with its run-time folder and configuration in a folder of that
# user's. The headless back end draws in memory and has no input devices.
start_sway() {
  local dir out config user_cmd=()
  dir=$(desktop_tmp)/sway
  mkdir -p "$dir"
  out=$dir/xwayland.env
  config=$dir/config
  cat >"$config" <<EOF
xwayland enable
output HEADLESS-1 mode ${DESKTOP_SCREEN_WIDTH}x$DESKTOP_SCREEN_HEIGHT
exec $(make_probe "$out" "$(id -un)")
EOF
  if (($(id -u) == 0)); then
    chmod 711 "$(desktop_tmp)"
    chown -R nobody "$dir"
    user_cmd=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  chmod 700 "$dir"
  MANAGER_LOG=$(desktop_tmp)/manager.log
  x11_socket_folder
  desktop_start_group "$MANAGER_LOG" "${user_cmd[@]}" env -i PATH="$PATH" HOME="$dir" \
    XDG_RUNTIME_DIR="$dir" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$config"
  use_probe "$out"
  local sockets=("$dir"/sway-ipc.*.sock)
  SWAYSOCK=${sockets[0]}
}

weston_display_announced() { grep -q 'xserver listening on display' "$1"; }

# weston_start LOG ARGS...: weston with Xwayland; it names the display in
# its log.
weston_start() {
  local log=$1 home
  shift
  home=$(manager_home)
  local -a environment
  mapfile -t environment < <(manager_env "$home")
  MANAGER_LOG=$log
  desktop_start_group "$log" env "${environment[@]}" weston --xwayland --idle-time=0 \
    --socket="$(wayland_socket_name weston)" \
    --width="$DESKTOP_SCREEN_WIDTH" --height="$DESKTOP_SCREEN_HEIGHT" "$@"
  wait_until "$MANAGER_START_SECONDS" weston_display_announced "$log" || {
    REASON="weston announces no Xwayland display"
    return 1
  }
  export DISPLAY
  DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
  unset XAUTHORITY
}

start_weston_headless() { weston_start "$(desktop_tmp)/manager.log" --backend=headless-backend.so; }

# weston in a window on Xvfb: its seat has the window's keyboard and pointer,
# and keys sent to that window reach its clients.
start_weston_nested() {
  desktop_xvfb_start "$DEPTH" || {
    REASON="Xvfb does not start"
    return 1
  }
  OUTER_DISPLAY=$DISPLAY
  weston_start "$(desktop_tmp)/manager.log" --backend=x11-backend.so
}

manager_running() { [[ -z ${GROUP_PID:-} ]] || kill -0 "$GROUP_PID" 2>/dev/null; }

# The manager has made windows of its own on the root (twm announces itself
# in no other way).
root_has_windows() { [[ -n $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/') ]]; }

x_server_answers() { xdpyinfo >/dev/null 2>&1; }

manager_ready() {
  manager_running || return 1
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
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }' | tac); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    is_viewable "$id" && printf '%d\n' "$id"
  done
}

# lies_below A B: window A lies below window B, as the desktop stacks them.
lies_below() {
  local order pos_a pos_b
  case $STACKING in
    sway) order=$(sway_stacking_order) ;;
    *)
      order=$(x_stacking_order)
      set -- "$(toplevel_of "$1")" "$(toplevel_of "$2")"
      ;;
  esac
  pos_a=$(grep -n -x "$1" <<<"$order" | cut -d: -f1)
  pos_b=$(grep -n -x "$2" <<<"$order" | cut -d: -f1)
  [[ -n $pos_a && -n $pos_b && $pos_a -lt $pos_b ]] && return 0
  NOTE="$1 and $2 in ${order//$'\n'/ }, bottom to top"
  return 1
}

# --------------------------------------------------------------- the program

# Starts the program; sets ABC_PID and ERR (its stderr). A
# script's background job starts with SIGINT and SIGQUIT ignored, which a
# desktop session's programs do not: the program gets the defaults.
start_abc() {
  ERR=$(desktop_tmp)/abc-$RANDOM.err
  "${WITH_DEFAULT_SIGNALS[@]}" "$ABC" >/dev/null 2>"$ERR" &
  ABC_PID=$!
  desktop_track "$ABC_PID"
}

# Ends a program that a failed check left running: SIGTERM, then SIGKILL.
stop_abc() {
  [[ -n ${ABC_PID:-} ]] || return 0
  if ! exited "$ABC_PID"; then
    kill -TERM "$ABC_PID" 2>/dev/null
    wait_until "$STOP_SECONDS" exited "$ABC_PID" || kill -KILL "$ABC_PID" 2>/dev/null
  fi
  wait "$ABC_PID" 2>/dev/null
  ABC_PID=""
}


window_found() {
  local found
  found=$(desktop_search --onlyvisible --name "^$1\$") || return 1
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
    NOTE="ended with exit code $?: $(head -c 200 "$ERR" | tr '\n' ' ')"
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
geometry_is() {
  local got
  NOTE=""
  got=$(inside_geometry "$1")
  [[ $got == "$2" ]] || NOTE="at $got"
  [[ $got == "$2" ]]
}

# No frame and no title bar: the window that holds it on the root (a frame
# of the manager's, if any) has exactly its place and size. Where the
# manager draws a border round every window (BORDERS=yes), in a frame or as
# the window's X border, the border is as wide on every side: no title bar.
undecorated() {
  local top got want
  NOTE=""
  top=$(toplevel_of "$1") || return 1
  if [[ $BORDERS == yes ]]; then
    local fx fy fw fh x y w h b
    read -r fx fy fw fh <<<"$(outer_geometry "$top")"
    read -r x y w h <<<"$(window_geometry "$1")"
    b=$(xwininfo -id "$1" 2>/dev/null | awk '/Border width:/ { print $3 }')
    x=$((x + b)) y=$((y + b))
    if ((x - fx == y - fy && x - fx == fx + fw - x - w && x - fx == fy + fh - y - h)); then return 0; fi
    NOTE="held at $x $y $w $h in a frame at $fx $fy $fw $fh"
    return 1
  fi
  want=$(window_geometry "$1")
  got=$(window_geometry "$top")
  [[ $got == "$want" ]] || NOTE="held in a frame at $(window_geometry "$top")"
  [[ $got == "$want" ]]
}

placed_undecorated() { geometry_is "$1" "$2" && undecorated "$1"; }

# inside_geometry ID: "X Y WIDTH HEIGHT" of the window inside its X border
# (where its pixels are).
inside_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } /Border width:/ { b = $3 }
    END { print x + b, y + b, w, h }'
}

# outer_geometry ID: "X Y WIDTH HEIGHT" of the window with its X border
# (xwininfo's place is the border's, its size the inside's).
outer_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } /Border width:/ { b = $3 }
    END { print x, y, w + 2 * b, h + 2 * b }'
}

# The panels on the screen, "X Y WIDTH HEIGHT" a line: viewable windows of the
# dock type, and bars along an edge of the screen, as wide or as high as the
# screen and at most a quarter of it the other way, whatever their type:
# some managers draw their own bar (spectrwm), some packaged set-ups start
# one that is shown without the manager (herbstluftwm's dzen2).
panels() {
  local id x y w h
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
    is_viewable "$id" || continue
    read -r x y w h <<<"$(outer_geometry "$id")"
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
  read -r x y w h <<<"$(outer_geometry "$top")"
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

not_viewable() { ! is_viewable "$1"; }

help_placed() { placed_undecorated "$HELP" "$HELP_LEFT $HELP_TOP $HELP_WIDTH $HELP_HEIGHT"; }

# watch_place WINDOW GEOMETRY FILE: in the background, until FILE.stop
# exists, writes into FILE every place ("X Y WIDTH HEIGHT") other than
# GEOMETRY that the window is seen at.
watch_place() {
  (
    local got
    while [[ ! -e $3.stop ]]; do
      got=$(inside_geometry "$1")
      [[ $got == "$2" ]] || printf '%s\n' "$got" >>"$3"
      sleep "$PLACE_POLL_SECONDS"
    done
  ) &
  desktop_track $!
}

# stayed_in_place FILE: the window watch_place watched was never seen
# elsewhere; ends the watch.
stayed_in_place() {
  : >"$1.stop"
  sleep "$PLACE_POLL_SECONDS"
  NOTE=""
  [[ ! -s $1 ]] && return 0
  NOTE="seen at $(sort -u "$1" | head -n 3 | tr '\n' ';')"
  return 1
}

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
    wait_until "$EVENT_SECONDS" geometry_is "$MAIN" "$MAIN_LEFT $MAIN_TOP $MAIN_WIDTH $MAIN_HEIGHT"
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
    read -r area_x area_y _ area_h <<<"$(work_area)"
    BACKDROP_POINT=($((area_x + BACKDROP_POINT_INSET)) $((area_y + area_h - 1 - BACKDROP_POINT_INSET)))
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
    check "the main window stays at ($MAIN_LEFT, $MAIN_TOP) meanwhile" stayed_in_place "$moved"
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
    # for together, and then each is judged.
    # Where all three were seen together, that sighting is the verdict: on a
    # loaded machine, looking at each again may come after the window hid.
    settled=""
    if wait_until "$HELP_SETTLE_SECONDS" help_settled; then settled=yes; fi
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
  press Left Right Escape
  check "arrows, then Escape: exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "nothing on stderr" test ! -s "$ERR"
  stop_abc
}

# The program started at the same moment as openbox on a new X server, as
# a session's autostart does, again and again: it shows its main window
# every time, and SIGTERM then ends it with exit code 0.
# race_report N WHAT: what went wrong in start N, with what shows where the
# program was: its state, its threads' kernel wait channels, its stderr, and
# the windows on the display.
race_report() {
  local task
  printf '     start %d: %s\n' "$1" "$2"
  if ! exited "$ABC_PID"; then
    printf '       state: %s\n' "$(awk '{print $3}' "/proc/$ABC_PID/stat" 2>/dev/null)"
    for task in /proc/"$ABC_PID"/task/*; do
      printf '       thread %s waits in %s\n' "${task##*/}" "$(cat "$task/wchan" 2>/dev/null)"
    done
  fi
  sed 's/^/       stderr: /' "$ERR"
  xwininfo -root -tree 2>/dev/null | grep -E '"(abc|Splash|openbox)' | sed 's/^ */       window: /'
}

race() {
  local n shown=0 ended=0 code
  for ((n = 1; n <= RACE_STARTS; n++)); do
    desktop_xvfb_start "$DEPTH" || {
      check "Xvfb starts" false
      return
    }
    start_manager "$(desktop_tmp)/openbox.log" openbox --sm-disable
    start_abc
    if wait_until "$RACE_SHOW_SECONDS" window_found "$MAIN_TITLE" MAIN; then
      shown=$((shown + 1))
    else
      race_report "$n" "no main window after $RACE_SHOW_SECONDS s"
    fi
    kill -TERM "$ABC_PID" 2>/dev/null
    code=""
    if wait_until "$PROMPT_SECONDS" exited "$ABC_PID"; then
      wait "$ABC_PID"
      code=$?
      if ((code == 0)); then ended=$((ended + 1)); fi
    else
      race_report "$n" "still running $PROMPT_SECONDS s after SIGTERM"
      kill -KILL "$ABC_PID" 2>/dev/null
      wait "$ABC_PID" 2>/dev/null
    fi
    if [[ -n $code ]] && ((code != 0)); then race_report "$n" "exit code $code after SIGTERM"; fi
    ABC_PID=""
    desktop_cleanup
  done
  check "started with openbox: the main window shows within $RACE_SHOW_SECONDS s" \
    test "$shown" == "$RACE_STARTS"
  printf '     %d of %d starts showed it\n' "$shown" "$RACE_STARTS"
  check "started with openbox: SIGTERM ends it with exit code 0 within $PROMPT_SECONDS s" \
    test "$ended" == "$RACE_STARTS"
  printf '     %d of %d ended so\n' "$ended" "$RACE_STARTS"
}

# Session signals during start-up, under a settled openbox.
signals() {
  local signal delay
  for signal in TERM INT HUP; do
    for delay in "${SIGNAL_DELAYS_MS[@]}"; do
      start_abc
      sleep_ms "$delay"
      kill -s "$signal" "$ABC_PID"
      check "SIG$signal $delay ms after the start: exit code 0 within $PROMPT_SECONDS s" \
        ends_with "$PROMPT_SECONDS" 0
      stop_abc
    done
  done
}

# ------------------------------------------------ monitors and screen sizes

# The screen every other desktop runs on, and the help window's place on the
# main window.
STANDARD_SCREEN=("$DESKTOP_SCREEN_WIDTH" "$DESKTOP_SCREEN_HEIGHT")
HELP_OFFSET=($((HELP_LEFT - MAIN_LEFT)) $((HELP_TOP - MAIN_TOP)))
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

# display_layout WIDTH HEIGHT MONITOR: the screen a desktop runs on, and the
# monitor ("X Y WIDTH HEIGHT", empty for the whole screen) the piece belongs
# on: where the main window is centred, the help window follows, the
# backdrop covers the work area, and a click lands on the main window.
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

# The rows for monitors and screen sizes, all under openbox.
display_entry() {
  MANAGER=(openbox --sm-disable) NEEDS=(xrandr)
  case $1 in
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
      wait_until "$EVENT_SECONDS" geometry_is "$BACKDROP" "$PRIMARY_MONITOR"
  fi
  stop_abc
  session
}

# The help window lies over the main window's corner, wherever that is.
main_help_placed() {
  local x y
  read -r x y _ <<<"$(inside_geometry "$MAIN")"
  geometry_is "$HELP" "$((x + HELP_OFFSET[0])) $((y + HELP_OFFSET[1])) $HELP_WIDTH $HELP_HEIGHT"
}

# The primary monitor is removed while the piece runs: the backdrop moves to
# the monitor that is primary now, and after a help window the keys are back
# with the main window, whatever the manager did with the windows meanwhile.
monitor_removed_session() {
  local f1_ms hidden
  start_abc
  check "shows its main window and the backdrop" abc_windows_shown || {
    stop_abc
    return
  }
  check "backdrop covers the primary monitor ($PRIMARY_MONITOR)" \
    wait_until "$EVENT_SECONDS" geometry_is "$BACKDROP" "$PRIMARY_MONITOR"
  check "main window holds the keyboard focus" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  xrandr --delmonitor middle >/dev/null
  PRIMARY_MONITOR=${LEFT_MONITOR[1]}
  # The main window now lies where no monitor is: openbox moves it, and the
  # help window, onto one, the piece asks them back and then shows them
  # without openbox, which goes on naming the last of them it focused as its
  # active window. The X focus is what counts from here on.
  ACTIVE=no
  check "the primary monitor removed: backdrop covers the first one left ($PRIMARY_MONITOR)" \
    wait_until "$EVENT_SECONDS" geometry_is "$BACKDROP" "$PRIMARY_MONITOR"
  check "main window holds the keys" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  f1_ms=$(now_ms)
  press F1
  HELP=$(find_window "$EVENT_SECONDS" --name "$HELP_TITLE")
  if check "F1 shows the help window" test -n "$HELP"; then
    hidden=$(desktop_tmp)/help-hidden
    watch_hiding "$HELP" "$hidden"
    wait_until "$HELP_SETTLE_SECONDS" main_help_placed
    check "help window at the main window's left + ${HELP_OFFSET[0]}, top + ${HELP_OFFSET[1]}" main_help_placed
    check "help window lies above the main window" lies_below "$MAIN" "$HELP"
    check "help window holds the keys while shown" wait_until "$EVENT_SECONDS" holds_keys "$HELP"
    check "help window hides about 5 s after F1" help_hides_in_time "$hidden" "$f1_ms"
    check "then the main window holds the keys again within $KEYS_BACK_MS ms" \
      keys_back_after_hiding "$hidden"
    check "and keeps them" keeps_keys "$CLICK_WATCH_SECONDS" "$MAIN"
  fi
  press Left Right Escape
  check "arrows, then Escape: exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "nothing on stderr" test ! -s "$ERR"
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
  check "main window at ($MAIN_LEFT, $MAIN_TOP)" wait_until "$EVENT_SECONDS" geometry_is "$MAIN" "$main_place"
  check "main window holds the keyboard focus" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  for size in "${LARGE_SCREEN[*]}" "${SMALL_SCREEN[*]}"; do
    read -r DESKTOP_SCREEN_WIDTH DESKTOP_SCREEN_HEIGHT <<<"$size"
    xrandr -s "${DESKTOP_SCREEN_WIDTH}x$DESKTOP_SCREEN_HEIGHT"
    check "backdrop follows the screen to $DESKTOP_SCREEN_WIDTH x $DESKTOP_SCREEN_HEIGHT" \
      wait_until "$EVENT_SECONDS" geometry_is "$BACKDROP" "0 0 $DESKTOP_SCREEN_WIDTH $DESKTOP_SCREEN_HEIGHT"
    check "backdrop lies below the main window" lies_below "$BACKDROP" "$MAIN"
    check "main window stays at ($MAIN_LEFT, $MAIN_TOP)" geometry_is "$MAIN" "$main_place"
    check "main window holds the keys" wait_until "$EVENT_SECONDS" holds_keys "$MAIN"
  done
  press Left Right Escape
  check "arrows, then Escape: exit code 0" ends_with "$LEAVE_SECONDS" 0
  check "nothing on stderr" test ! -s "$ERR"
  stop_abc
}

# ------------------------------------------------ what the program holds

# resource_entry NAME: the rows about what the program holds and leaves
# behind; each starts its desktops itself (see desktop_entry).
resource_entry() {
  case $1 in
    help-windows) START="" RUN=help_windows NEEDS=(openbox ipcs xwd convert) ;;
    error-box) START="" RUN=error_box NEEDS=(openbox wmctrl setsid pgrep) ;;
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

# Shared memory segments that the process made.
segments_of() { ipcs -m -p 2>/dev/null | awk -v pid="$1" '$3 == pid' | wc -l; }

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
bright_pixels() {
  local dump
  dump=$(desktop_tmp)/bright.xwd
  xwd -id "$1" -silent >"$dump" 2>/dev/null &&
    convert "xwd:$dump" -channel RGB -threshold "$BRIGHT_THRESHOLD" +channel -separate \
      -evaluate-sequence min -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# shows_text WINDOW MIN: the window shows at least MIN bright pixels.
shows_text() {
  local count
  count=$(bright_pixels "$1")
  NOTE="${count:-no} bright pixels"
  [[ -n $count ]] && ((count >= $2))
}

# help_displays [XVFB_ARGS...]
help_displays() {
  local leader f1_ms hidden first_kb first_segments last_kb last_segments n
  desktop_start "$DEPTH" "$@" || {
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
  first_kb=$(resident_kb "$ABC_PID") first_segments=$(segments_of "$ABC_PID")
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
  last_kb=$(resident_kb "$ABC_PID") last_segments=$(segments_of "$ABC_PID")
  check "resident memory after $HELP_DISPLAYS help displays within $HELP_MEMORY_GROWTH_KB kB of that after one" \
    compared "$first_kb kB" "$last_kb kB" "$((last_kb - first_kb)) -le $HELP_MEMORY_GROWTH_KB"
  check "as many shared memory segments as after one" \
    compared "$first_segments" "$last_segments" "$last_segments -eq $first_segments"
  kill -TERM "$ABC_PID"
  check "SIGTERM: exit code 0" ends_with "$PROMPT_SECONDS" 0
  check "the group leader went with the program" wait_until "$EVENT_SECONDS" not_a_window "$leader"
  check "nothing on stderr" test ! -s "$ERR"
}

not_a_window() { ! window_exists "$1"; }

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
  before=$(bright_pixels "$HELP")
  check "the help window shows its text" shows_text "$HELP" 1
  xdotool windowsize "$HELP" "${HELP_SHRUNK_SIZE[@]}"
  check "resized to ${HELP_SHRUNK_SIZE[0]} x ${HELP_SHRUNK_SIZE[1]}" wait_until "$EVENT_SECONDS" \
    geometry_is "$HELP" "$HELP_LEFT $HELP_TOP ${HELP_SHRUNK_SIZE[*]}"
  check "it shows its text there (${before:-no} bright pixels before)" \
    wait_until "$EVENT_SECONDS" shows_text "$HELP" $((before * 9 / 10))
  xdotool windowsize "$HELP" "$HELP_WIDTH" "$HELP_HEIGHT"
  check "all of it again at its own size" wait_until "$EVENT_SECONDS" shows_text "$HELP" "$before"
  kill -TERM "$ABC_PID"
  check "SIGTERM: exit code 0" ends_with "$PROMPT_SECONDS" 0
}

# On a server that shares memory with the program and on one that does not
# (the pixels are then the program's own memory), then resized.
help_windows() {
  local row=$CONTEXT
  CONTEXT="${row}shared memory: "
  help_displays
  stop_abc
  desktop_cleanup
  CONTEXT="${row}no shared memory: "
  help_displays -extension MIT-SHM
  stop_abc
  desktop_cleanup
  CONTEXT="${row}resized: "
  help_resized
  CONTEXT=$row
}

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

one_message_line() {
  NOTE=$(head -c 200 "$ERR" | tr '\n' '|')
  [[ $(wc -l <"$ERR") -eq 1 ]] && grep -q '^abc: [^ ]' "$ERR"
}

group_is_empty() {
  local left
  left=$(pgrep -g "$1" | tr '\n' ' ')
  NOTE="${left:+left: $left}"
  [[ -z $left ]]
}

# error_box_ends HOW: the program shows its error box, which it shows from a
# process of its own; then HOW ends it: ok (the user closes the box), term
# (SIGTERM to the program) or group (SIGTERM to its whole process group).
# Each way, the program ends with exit code 0, and neither the box nor any
# process of the program is left.
error_box_ends() {
  local how=$1 box group
  start_abc_group
  group=$ABC_PID
  box=$(find_managed_window $((START_SECONDS + EVENT_SECONDS)) "$MAIN_TITLE")
  check "shows the error box" test -n "$box" || return
  check "from a process of its own" test -n "$(pgrep -P "$ABC_PID")"
  check "its message on stderr, one line" wait_until "$EVENT_SECONDS" one_message_line
  case $how in
    ok) xdotool windowactivate --sync "$box" key Return ;;
    term) kill -TERM "$ABC_PID" ;;
    group) kill -TERM -- "-$group" ;;
  esac
  check "$how: exit code 0" ends_with "$PROMPT_SECONDS" 0
  check "$how: no process of the program left" wait_until "$EVENT_SECONDS" group_is_empty "$group"
  check "$how: the box is gone" wait_until "$EVENT_SECONDS" not_a_window "$box"
}

error_box() {
  local how
  desktop_start "$REFUSED_DEPTH" || {
    check "Xvfb at depth $REFUSED_DEPTH and openbox start" false
    return
  }
  for how in ok term group; do
    error_box_ends "$how"
    stop_abc
  done
}

# --------------------------------------------------------------------- main

START_MS=$(now_ms)
SUMMARY=()
for desktop in "${DESKTOPS[@]}"; do
  CONTEXT="$desktop: "
  CHECKS_ARE_NOTES=""
  desktop_tmp >/dev/null
  if ! desktop_entry "$desktop"; then
    printf 'unknown desktop %s (known: %s)\n' "$desktop" "${ALL_DESKTOPS[*]}" >&2
    exit 2
  fi
  if ! have_all "${NEEDS[@]}"; then
    skip "($MISSING is not installed)"
    SUMMARY+=("$desktop: skipped, $MISSING is not installed")
    continue
  fi
  desktop_ms=$(now_ms)
  passed_before=$PASSED failed_before=$FAILED
  if [[ -z $START ]] || desktop_up; then
    if [[ $MODE == notes ]]; then CHECKS_ARE_NOTES=yes; fi
    "$RUN"
    SUMMARY+=("$(printf '%s: %d ok, %d failed, %d s%s' "$desktop" $((PASSED - passed_before)) \
      $((FAILED - failed_before)) $((($(now_ms) - desktop_ms) / 1000)) "${CHECKS_ARE_NOTES:+ (notes)}")")
  else
    skip "(cannot start here: $REASON)"
    SUMMARY+=("$desktop: skipped, cannot start here")
  fi
  stop_abc
  desktop_cleanup
  unset XAUTHORITY
done

printf '%s\n' "${SUMMARY[@]}"
if ((SKIPPED > 0)); then printf '%d desktop(s) skipped\n' "$SKIPPED"; fi
printf 'run time %d s\n' $((($(now_ms) - START_MS) / 1000))
check_summary
