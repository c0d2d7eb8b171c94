#!/usr/bin/env bash
# Runs the real program under the window managers and compositors people
# use, one desktop after another, each on a fresh 1024 x 768 screen with the
# manager started and settled first, and checks on each what a user relies
# on (session, in session_lib.sh): the main window centred and undecorated,
# the backdrop covering the screen behind it, the main window active and
# holding the keyboard, a click on the backdrop changing nothing, F1's help
# window in its place and hiding itself about 5 s later with the keys back
# in the main window, and the arrows and Escape ending the program with
# exit code 0 and nothing on stderr. Two runs under openbox add the
# start-up race (the program started together with the manager, as a
# session's autostart does) and the session signals early in start-up.
# Monitors and screen sizes (monitors.sh), the help windows' memory
# (help_windows.sh) and the error box (error_box.sh) have scripts of their
# own.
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
# shellcheck source=tests/desktop/session_lib.sh
source "$HERE/session_lib.sh"

BUILD_DIR=${1:?usage: desktop_matrix.sh BUILD_DIR [DESKTOP...]}
shift
ALL_DESKTOPS=(openbox xfwm4 metacity kwin_x11 icewm fluxbox awesome i3 spectrwm xmonad herbstluftwm
  evilwm lwm ratpoison afterstep aewm++ none mutter sway kwin_wayland twm weston weston-nested
  openbox-race openbox-signals openbox-scale2 i3-scale2 none-scale2)
DESKTOPS=("$@")
if ((${#DESKTOPS[@]} == 0)); then DESKTOPS=("${ALL_DESKTOPS[@]}"); fi

ABC=$(find_program abc) || exit 1
MANAGER_PROBE=$(find_program abc-manager-probe) || exit 1
FRAMES_TOOL=$(find_program abc-frames) || exit 1
PLACE_WATCH=$(find_program abc-place-watch) || exit 1

# The start-up race: starts of the program together with the manager, and
# how long each may take to show its main window.
RACE_STARTS=20
RACE_SHOW_SECONDS=5
# Signals come this soon after the program is started.
SIGNAL_DELAYS_MS=(50 200)

sleep_ms() { sleep "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"; }

# ------------------------------------------------------------- the desktops

# desktop_entry NAME: how that desktop runs here, as changes to
# desktop_defaults (session_lib.sh). Sets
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
#   READY_AFTER_MS  not before this long after the manager was started: a
#             manager that goes on arranging its desktop for a while after
#             it announces itself is met in the middle of it, as a session
#             that starts the program with the manager meets it
#   ACTIVE    yes where the manager keeps _NET_ACTIVE_WINDOW
#   POINTER_FOCUS  none where the pointer and clicks over the backdrop must
#             leave the keys with the main window the whole time; any where
#             the manager's focus follows the pointer and it gives the
#             backdrop the keys whatever the backdrop asks: there the keys
#             must come back to the main window within KEYS_BACK_MS
#   BACKDROP_POINT_AT  where on the backdrop the pointer goes and clicks:
#             corner (its lower left corner) or bottom (the middle of its
#             bottom edge), where the desktop shows a window of its own in
#             that corner for a while after it starts
#   MOVES_BACK_MS  0 where the main window must never be seen elsewhere
#             than its place; above 0 where the manager moves windows out
#             of the way of its own, on its own, seconds after placing them:
#             there the main window must be back in its place within that
#             long each time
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
    # counts there), and its focus follows the pointer.
    # It centres every dialog, the help window too, until asked to put it
    # back.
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
    # AfterStep announces itself at once and starts its modules (the window
    # list along the top, the Wharf's buttons, the pager) over the next few
    # seconds; whenever a module's window appears or changes size, it moves
    # every window it overlaps out of its way, some seconds after the
    # program's windows were placed. The program starts 2 s after AfterStep,
    # in the middle of that. Its start-up banner, another program's window,
    # lies in the lower left corner for its first seven seconds or so, and
    # its focus follows the pointer there. A move the program did not ask
    # for cannot be refused, only answered: the window is put back.
    afterstep) MANAGER=(afterstep) READY_AFTER_MS=2000 BACKDROP_POINT_AT=bottom MOVES_BACK_MS=500 ;;
    # aewm++ knows no EWMH; when a window goes away it gives the focus to a
    # window of its own, then to the topmost window with a title bar, which
    # the program's windows ask not to have.
    aewm++) MANAGER=(aewm++) READY=redirect ACTIVE=no ;;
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
    # Three of the desktops on a 3840 x 2160 screen with the piece at scale
    # 2, asked for each way the piece takes it: the session's Xft.dpi of
    # 192, GDK_SCALE=2 and --scale 2.
    openbox-scale2 | i3-scale2 | none-scale2)
      desktop_entry "${1%-scale2}" || return 1
      scale_layout 2 3840 2160
      RUN=scaled_session NEEDS+=(xrdb)
      case $1 in
        openbox-*) SCALE_FROM=xft ;;
        i3-*) SCALE_FROM=gdk ;;
        *) SCALE_FROM=option ;;
      esac
      ;;
    *) return 1 ;;
  esac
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
  sed 's/^/       stderr: /' "$LOG"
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

# --------------------------------------------------------------------- main

for desktop in "${DESKTOPS[@]}"; do
  run_desktop "$desktop" desktop_entry
done
desktops_summary
