#!/usr/bin/env bash
# The piece in a host's window, with the real hosts, on Xvfb without a
# window manager (as a screensaver runs). Rows:
#
#   xscreensaver  the daemon, as an unprivileged user (it starts no program
#                 as root), with the piece in its programs: activated, the
#                 piece draws in its window; deactivated, the piece ends with
#                 0 and leaves no process and no shared memory behind
#   xsecurelock   the locker with XSECURELOCK_SAVER set to the piece: it
#                 draws; the locker ended by SIGTERM ends it
#   mate-screensaver  the daemon, as the unprivileged user, on a session bus
#                 of its own, with the theme entry that `cmake --install`
#                 puts in applications/screensavers/ selected: activated,
#                 the installed piece draws; deactivated, it ends as above.
#                 The daemon runs programs from its engines' folders only:
#                 the row (as root) puts its wrapper in /usr/libexec/
#                 xscreensaver for its time
#   window-id     abc --scale 1 --window-id on a window of abc-host-window: at 1:1 the
#                 exporter's frames in the centre, black around; no input
#                 selected, nothing grabbed; resized to 320 x 200 and to
#                 900 x 700 while it runs; destroyed: exit code 0, silent
#   preview       a settings dialog's preview: --root --window-id on 320 x 200,
#                 under a window manager (openbox)
#   one-dash      -root -window-id ID, as the screensaver's own modules are
#                 started: it draws; SIGTERM ends it with 0
#   bad-ids       no id or an empty one: exit code 2; 0, zz, a pixmap, an id
#                 of nothing: exit code 1; one line naming it, nothing drawn
#   other-screen  a window of the server's second screen: the same
#   signals       SIGTERM at 50 ms, 200 ms and 2 s, SIGHUP, SIGINT: exit code 0
#   reset         SIGUSR1 (xsecurelock's reset) after five seconds, at 1:1: the piece
#                 runs on and draws the exporter's first frames again, at 1:1
#   usr1          SIGUSR1 at 50 ms (early in the start-up) and at 2 s,
#                 in a host's window and on the desktop: ignored or taken,
#                 never the end; SIGTERM then ends the piece with 0, silent
#   two           two at once on one server, each ended on its own
#   lost          the X server gone while abc runs: exit code 3, one line
#   depth15, depth16  the 1:1 comparison on screens of 15 and 16 bits
#   depth32       the same in a window of 32 bits (a visual with alpha)
#   noshm         the 1:1 comparison on a server that shares no memory
#   depth8        a window of 8 bits: refused before anything is drawn
#   fill-4k, fill-1080  a 3840 x 2160 and a 1920 x 1080 window: the scene
#                 enlarged smoothly to fill it (3.6 and 1.8 times), centred,
#                 black around, against the exporter's frame enlarged
#                 bilinearly by ImageMagick
#   whole-4k      --scale 2 in a 3840 x 2160 window: the exporter's frame in
#                 2 x 2 squares, exactly
#   no-render     a 3840 x 2160 window on a server without RENDER: the scene
#                 fills it in whole pixels (3 x 3 squares), exactly
#
#   tests/desktop/screensaver_hosts.sh BUILD_DIR [ROW...]
#
# BUILD_DIR holds shell/abc, tools/abc-frames and tests/desktop/
# abc-host-window. The hosts are the Debian packages xscreensaver,
# xsecurelock and mate-screensaver (with dbus-daemon and gsettings); the comparisons need libfaketime (faketime). Run as root,
# the script makes the unprivileged user abc-saver for the hosts. Prints
# one line a check and closes with "N passed, N failed".
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"

BUILD_DIR=${1:?usage: screensaver_hosts.sh BUILD_DIR [ROW...]}
shift
ROWS=("$@")
if ((${#ROWS[@]} == 0)); then
  ROWS=(xscreensaver xsecurelock mate-screensaver window-id preview one-dash bad-ids other-screen signals
    reset usr1 two lost depth15
    depth16 depth32 noshm depth8 fill-4k fill-1080 whole-4k no-render)
fi
ABC=$(find_program abc) || exit 1
# The hosts start it from folders of their own.
ABC=$(realpath "$ABC")
FRAMES_TOOL=$(find_program abc-frames) || exit 1
HOST_WINDOW=$(find_program abc-host-window) || exit 1
STANDARD_SCREEN_WIDTH=$DESKTOP_SCREEN_WIDTH
STANDARD_SCREEN_HEIGHT=$DESKTOP_SCREEN_HEIGHT

START_SECONDS=10
END_SECONDS=10
# The scene and where it lies in a window it fits in.
SCENE_WIDTH=$MAIN_WIDTH
SCENE_HEIGHT=$MAIN_HEIGHT
# A frame shows the resting letter and the word: at least this many bright
# pixels at 1:1, and at 320 x 200 (a third of the size each way).
LETTER_PIXELS_1TO1=1500
LETTER_PIXELS_SHRUNK=150
# The events the piece may select on a host's window: StructureNotify and
# Exposure, never keys or the pointer.
ALLOWED_EVENT_MASK=0x28000
# The seeded run (lib.sh) is shot this long after its launch, when the
# exporter's hint, which the piece does not show in a host's window, is
# most likely over; where it is not, the hint's rows are left out.
COMPARE_AFTER_MS=10000
EXIT_STARTUP_ERROR=1
EXIT_DISPLAY_LOST=3
SAVER_USER=abc-saver
# Only where a test sets it.
unset XSCREENSAVER_WINDOW

# ------------------------------------------------------------- host windows

# host_start NAME W H [X Y]: an abc-host-window driven through two pipes;
# sets HOST_ID (hexadecimal), the window's id. A window that does not show
# is a failed check.
host_start() {
  local name=$1 dir fd_in fd_out line
  shift
  dir=$(desktop_tmp)/host-$name
  mkdir -p "$dir"
  rm -f "$dir/in" "$dir/out"
  mkfifo "$dir/in" "$dir/out"
  "$HOST_WINDOW" "$@" <"$dir/in" >"$dir/out" 2>"$dir/err" &
  desktop_track $!
  exec {fd_in}>"$dir/in"
  exec {fd_out}<"$dir/out"
  printf -v "HOST_IN_$name" '%s' "$fd_in"
  printf -v "HOST_OUT_$name" '%s' "$fd_out"
  read -r -t "$START_SECONDS" -u "$fd_out" line
  HOST_ID=${line#window }
  [[ $line == "window 0x"* ]] && return 0
  NOTE="it said '$line'; stderr: $(head -c 200 "$dir/err")"
  check "abc-host-window shows its window" false
  return 1
}

# host_say NAME COMMAND...: sends a command; its answer is in HOST_ANSWER.
host_say() {
  local name=$1 in out
  shift
  in=HOST_IN_$name
  out=HOST_OUT_$name
  printf '%s\n' "$*" 1>&"${!in}"
  read -r -t "$START_SECONDS" -u "${!out}" HOST_ANSWER
}

host_stop() {
  local in=HOST_IN_$1 out=HOST_OUT_$1
  local fd_in=${!in} fd_out=${!out}
  printf 'quit\n' 1>&"$fd_in" 2>/dev/null
  exec {fd_in}>&- {fd_out}<&-
}

# -------------------------------------------------------------- the pixels

# window_rgb ID FILE X Y W H: raw 8-bit RGB of part of a window, widened
# as the exporter widens its frames.
window_rgb() {
  local dump
  dump=$(desktop_tmp)/window.xwd
  xwd -id "$1" -silent >"$dump" 2>/dev/null && xwd_region_rgb "$dump" "$3" "$4" "$5" "$6" "$2"
}

# pixels_above_grey RGB W H: how many pixels are clearly brighter than the
# host's grey background.
pixels_above_grey() {
  convert -size "${2}x$3" -depth 8 "rgb:$1" -colorspace gray -threshold 70% \
    -format '%[fx:round(mean*w*h)]' info:
}

# place_of W H [MOST]: "X Y W H" of the scene in a window of that size:
# shrunk to fit, proportions kept (truncated), when it does not fit; else
# enlarged to fill the window (MOST 0), or in whole pixels of at most
# MOST x MOST (1: at 1:1), centred. MOST defaults to PLACE_MOST: the
# piece's own default, filling, unless a run started it with --scale.
PLACE_MOST=0
place_of() {
  awk -v w="$1" -v h="$2" -v most="${3:-$PLACE_MOST}" -v sw="$SCENE_WIDTH" -v sh="$SCENE_HEIGHT" 'BEGIN {
    if (most == 0 || w < sw || h < sh) {
      if (w * sh <= h * sw) { pw = w; ph = int(w * sh / sw) } else { ph = h; pw = int(h * sw / sh) }
    } else {
      n = 1
      while (n < most && (n + 1) * sw <= w && (n + 1) * sh <= h) n++
      pw = n * sw; ph = n * sh
    }
    printf "%d %d %d %d\n", int((w - pw) / 2), int((h - ph) / 2), pw, ph
  }'
}

# letters_shown ID W H MIN [X Y PW PH]: the scene's place in the window (as
# place_of gives it, unless given) holds at least MIN bright pixels.
letters_shown() {
  local id=$1 rgb count x y w h
  read -r x y w h < <(place_of "$2" "$3")
  if (($# > 4)); then x=$5 y=$6 w=$7 h=$8; fi
  rgb=$(desktop_tmp)/letters.rgb
  window_rgb "$id" "$rgb" "$x" "$y" "$w" "$h" || return 1
  count=$(pixels_above_grey "$rgb" "$w" "$h")
  NOTE="$count bright pixels in ${w}x$h+$x+$y"
  ((count >= $4))
}

# frames_change ID W H: the scene's place differs between two shots taken
# three frames apart.
frames_change() {
  local id=$1 first second x y w h
  read -r x y w h < <(place_of "$2" "$3")
  first=$(desktop_tmp)/first.rgb
  second=$(desktop_tmp)/second.rgb
  window_rgb "$id" "$first" "$x" "$y" "$w" "$h" || return 1
  sleep 0.3
  window_rgb "$id" "$second" "$x" "$y" "$w" "$h" || return 1
  ! cmp -s "$first" "$second"
}

# black_around ID W H [X Y PW PH]: everything outside the scene's place (as
# place_of gives it, unless given) is black (the host's window is grey where
# nobody paints it).
black_around() {
  local id=$1 rgb x y w h max
  read -r x y w h < <(place_of "$2" "$3")
  if (($# > 3)); then x=$4 y=$5 w=$6 h=$7; fi
  rgb=$(desktop_tmp)/around.rgb
  window_rgb "$id" "$rgb" 0 0 "$2" "$3" || return 1
  max=$(convert -size "${2}x$3" -depth 8 "rgb:$rgb" -fill black \
    -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" -format '%[fx:round(255*maxima)]' info:)
  NOTE="brightest channel outside the scene: $max"
  ((max == 0))
}

# untouched ID: the host's window still shows its own grey background, not
# a black pixel in it. (Read by ImageMagick itself, which also reads the
# dumps of screens with a colour table.)
untouched() {
  local dump darkest
  dump=$(desktop_tmp)/untouched.xwd
  xwd -id "$1" -silent >"$dump" 2>/dev/null || return 1
  darkest=$(convert "xwd:$dump" -format '%[fx:round(255*minima)]' info:)
  NOTE="darkest channel $darkest"
  ((darkest > 0))
}

# ---------------------------------------------------- the exporter's frames

# matches_exported SHOT_RGB GUESS FORMAT: the shot of the scene at 1:1 is
# one of the exporter's frames for the seeded run, searched from GUESS
# down (frames run behind the wall clock on a busy machine, never ahead),
# the hint's rows left out of the frames that carry it.
matches_exported() {
  local shot=$1 guess=$2 format=$3 dir k frame_rgb
  dir=$(desktop_tmp)/frames
  rm -rf "$dir"
  if ! "$FRAMES_TOOL" --seed "$FAKE_SEED" --out "$dir" --frames $((guess + 1)) --format "$format" \
    >"$dir.log" 2>&1; then
    NOTE="abc-frames failed: $(head -c 200 "$dir.log")"
    return 1
  fi
  body_of "$shot" "$dir/shot-body.rgb"
  for ((k = guess; k >= 0; k--)); do
    frame_rgb=$dir/frame.rgb
    convert "$(printf '%s/frame-%05d.png' "$dir" "$k")" -depth 8 "rgb:$frame_rgb" || return 1
    if ((k >= FIRST_HINT_FRAME && k <= LAST_HINT_FRAME)); then
      body_of "$frame_rgb" "$dir/frame-body.rgb"
      if cmp -s "$dir/shot-body.rgb" "$dir/frame-body.rgb"; then
        NOTE="frame $k, without the hint's rows"
        return 0
      fi
    elif cmp -s "$shot" "$frame_rgb"; then
      NOTE="frame $k"
      return 0
    fi
  done
  NOTE="no exported frame up to $guess matches"
  return 1
}

# ----------------------------------------------------------------- the piece

# abc_start ARGS...: starts abc with its default signal actions; sets
# ABC_PID, ERR (its stderr) and LAUNCH_MS. ABC_ENV may hold NAME=VALUE
# settings for it.
abc_start() {
  ERR=$(desktop_tmp)/abc-$RANDOM.err
  LAUNCH_MS=$(now_ms)
  "${WITH_DEFAULT_SIGNALS[@]}" ${ABC_ENV[@]+"${ABC_ENV[@]}"} "$ABC" "$@" >/dev/null 2>"$ERR" &
  ABC_PID=$!
  desktop_track "$ABC_PID"
}

abc_start_seeded() {
  local library
  library=$(faketime_library) || {
    desktop_log "libfaketime not found (apt-get install faketime)"
    return 1
  }
  ABC_ENV=(LD_PRELOAD="$library" FAKETIME="$FAKE_DAY_TIME" FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0")
  abc_start "$@"
  ABC_ENV=()
}
ABC_ENV=()

stderr_empty() {
  [[ ! -s $1 ]] && return 0
  NOTE="stderr: $(head -c 200 "$1" | tr '\n' ' ')"
  return 1
}

no_segments_of() { [[ -z $(segments_of "$1") ]]; }
# own_segments PID PID: both processes have segments, none in common.
own_segments() {
  local first second
  first=$(segments_of "$1" | sort)
  second=$(segments_of "$2" | sort)
  NOTE="segments ${first//$'\n'/ } and ${second//$'\n'/ }"
  [[ -n $first && -n $second && -z $(comm -12 <(echo "$first") <(echo "$second")) ]]
}
# Once a process has ended, the server lets go of its segments at once.
segments_gone() {
  wait_until 5 no_segments_of "$1" && return 0
  NOTE="segments left: $(segments_of "$1" | tr '\n' ' ')"
  return 1
}

# compare_run DEPTH [WINDOW_DEPTH]: the 1:1 run on a screen of DEPTH bits,
# in a window of the screen's depth or of WINDOW_DEPTH: black around, the
# exporter's frames in the centre. Leaves abc running in host "main"
# (HOST_ID).
compare_run() {
  local depth=${2:-$1} w=1024 h=768 shot x y pw ph guess
  host_start main "$w" "$h" 0 0 "${2:-0}" || return 1
  # At 1:1, and the scene's place at 1:1 for the checks that follow.
  PLACE_MOST=1
  abc_start_seeded --scale 1 --window-id "$HOST_ID" || {
    check "abc starts under libfaketime" false
    return 1
  }
  check "abc draws letters in the centre of a ${w}x$h window" \
    wait_until "$START_SECONDS" letters_shown "$HOST_ID" "$w" "$h" "$LETTER_PIXELS_1TO1"
  check "black around the scene" black_around "$HOST_ID" "$w" "$h"
  read -r x y pw ph < <(place_of "$w" "$h")
  sleep "$(awk -v left=$((LAUNCH_MS + COMPARE_AFTER_MS - $(now_ms))) 'BEGIN { print (left > 0 ? left / 1000 : 0) }')"
  shot=$(desktop_tmp)/compare.rgb
  window_rgb "$HOST_ID" "$shot" "$x" "$y" "$pw" "$ph"
  guess=$((($(now_ms) - LAUNCH_MS) / FRAME_INTERVAL_MS))
  check "at 1:1 the centre equals one of the exporter's frames (depth $depth)" \
    matches_exported "$shot" "$guess" "$(format_of_depth "$depth")"
}

# Ends the abc of compare_run by destroying its window.
destroy_ends() {
  host_say main destroy
  check "its window destroyed: abc ends with 0" ends_with "$END_SECONDS" 0
  check "and says nothing" stderr_empty "$ERR"
  host_stop main
}

# ------------------------------------------------------------------ the rows

row_window_id() {
  local pid
  compare_run 24 || return
  pid=$ABC_PID
  host_say main masks
  local others=${HOST_ANSWER#others }
  NOTE="$HOST_ANSWER"
  check "abc selects only structure and exposure events on the host's window" \
    test "$((others))" -eq "$((ALLOWED_EVENT_MASK))"
  host_say main grab
  NOTE="$HOST_ANSWER"
  check "abc grabs neither the keyboard nor the pointer" test "$HOST_ANSWER" = "grab keyboard OK pointer OK"

  host_say main resize 320 200
  check "resized to 320x200: letters shrunk to fit" \
    wait_until "$START_SECONDS" letters_shown "$HOST_ID" 320 200 "$LETTER_PIXELS_SHRUNK"
  check "black around the shrunk scene" black_around "$HOST_ID" 320 200
  check "the shrunk scene moves" wait_until 5 frames_change "$HOST_ID" 320 200
  host_say main resize 900 700
  check "resized to 900x700: letters at 1:1 in the centre" \
    wait_until "$START_SECONDS" letters_shown "$HOST_ID" 900 700 "$LETTER_PIXELS_1TO1"
  check "black around the scene at 900x700" black_around "$HOST_ID" 900 700
  destroy_ends
  check "no shared memory segment left" segments_gone "$pid"
}

row_preview() {
  host_start preview 320 200 || return
  abc_start --root --window-id "$HOST_ID"
  check "a settings preview (--root --window-id) shows the letters shrunk" \
    wait_until "$START_SECONDS" letters_shown "$HOST_ID" 320 200 "$LETTER_PIXELS_SHRUNK"
  check "the preview moves" wait_until 5 frames_change "$HOST_ID" 320 200
  check "black around the preview" black_around "$HOST_ID" 320 200
  kill -TERM "$ABC_PID"
  check "SIGTERM ends the preview with 0" ends_with "$END_SECONDS" 0
  host_stop preview
}

row_one_dash() {
  host_start dash 640 480 || return
  abc_start -root -window-id "$HOST_ID"
  check "-root -window-id ID: abc draws in the window" \
    wait_until "$START_SECONDS" letters_shown "$HOST_ID" 640 480 "$LETTER_PIXELS_SHRUNK"
  check "frame after frame" wait_until 5 frames_change "$HOST_ID" 640 480
  kill -TERM "$ABC_PID"
  check "SIGTERM ends it with 0" ends_with "$END_SECONDS" 0
  check "and it says nothing" stderr_empty "$ERR"
  host_stop dash
}

row_depth() {
  compare_run "$@" || return
  destroy_ends
}

row_noshm() {
  compare_run 24 || return
  NOTE="$(segments_of "$ABC_PID" | tr '\n' ' ')"
  check "abc shares no memory with the server" no_segments_of "$ABC_PID"
  destroy_ends
}

row_depth8() {
  local w=400 h=300
  host_start deep "$w" "$h" || return
  abc_start --window-id "$HOST_ID"
  check "a window of 8 bits: abc ends with 1" ends_with "$END_SECONDS" "$EXIT_STARTUP_ERROR"
  NOTE=$(head -c 200 "$ERR")
  check "saying that it cannot draw there" log_has "$ERR" "^abc: the window $HOST_ID .*cannot draw in"
  check "having drawn nothing" untouched "$HOST_ID"
  host_stop deep
}

row_other_screen() {
  local w=320 h=200
  # The host's window on the server's second screen; abc on its first.
  DISPLAY=$DISPLAY.1 host_start far "$w" "$h" || return
  abc_start --window-id "$HOST_ID"
  check "a window of another screen: abc ends with 1" ends_with "$END_SECONDS" "$EXIT_STARTUP_ERROR"
  NOTE=$(head -c 200 "$ERR")
  check "saying so" log_has "$ERR" "^abc: the window $HOST_ID is on screen 1 of the display, not on its default screen 0"
  DISPLAY=$DISPLAY.1 check "having drawn nothing" untouched "$HOST_ID"
  host_stop far
}

row_lost() {
  host_start lost 640 480 || return
  abc_start --window-id "$HOST_ID"
  check "abc draws" wait_until "$START_SECONDS" letters_shown "$HOST_ID" 640 480 "$LETTER_PIXELS_SHRUNK"
  desktop_kill_server
  check "the X server gone: abc ends with 3" ends_with "$END_SECONDS" "$EXIT_DISPLAY_LOST"
  NOTE=$(head -c 200 "$ERR")
  check "saying so" log_has "$ERR" "^abc: lost the connection to the X display"
}

# Bad ids: name|arguments|XSCREENSAVER_WINDOW|exit code|what stderr says.
# PIXMAP stands for the id of a pixmap, NOTHING for an id that names
# nothing. An id that is missing is a wrong command line (2); one that is
# given but names no window cannot be drawn in (1).
BAD_IDS=(
  "no id|--window-id||2|option '--window-id' needs a window id"
  "an empty id|-window-id=||2|option '-window-id' needs a window id"
  "zero|--window-id 0||1|'0' is not a window id"
  "not a number|--window-id zz||1|'zz' is not a window id"
  "a pixmap|--window-id PIXMAP||1|no window PIXMAP to draw in"
  "an id of nothing|--window-id NOTHING||1|no window NOTHING to draw in"
  "a pixmap named by the screensaver|--root|PIXMAP|1|no window PIXMAP to draw in"
  "a malformed id from the screensaver|-root|12ab|1|'12ab' is not a window id"
  "one dash, not a number|-window-id zz||1|'zz' is not a window id"
  "one dash, an id of nothing|-window-id=NOTHING||1|no window NOTHING to draw in"
)

row_bad_ids() {
  local entry name args variable code said pixmap nothing=0x1fffffff w=320 h=200
  host_start bad "$w" "$h" || return
  host_say bad pixmap
  pixmap=${HOST_ANSWER#pixmap }
  for entry in "${BAD_IDS[@]}"; do
    IFS='|' read -r name args variable code said <<<"$entry"
    args=${args//PIXMAP/$pixmap}
    args=${args//NOTHING/$nothing}
    variable=${variable//PIXMAP/$pixmap}
    said=${said//PIXMAP/$pixmap}
    said=${said//NOTHING/$nothing}
    if [[ -n $variable ]]; then ABC_ENV=(XSCREENSAVER_WINDOW="$variable"); fi
    # shellcheck disable=SC2086 # the arguments are split on purpose
    abc_start $args
    ABC_ENV=()
    CONTEXT="$name: "
    check "exit code $code" ends_with "$END_SECONDS" "$code"
    NOTE=$(head -c 200 "$ERR")
    check "one line: $said" test "$(wc -l <"$ERR")" -eq 1 -a "$(grep -cF "abc: $said" "$ERR")" -eq 1
    CONTEXT=""
  done
  check "nothing drawn in the host's window" untouched "$HOST_ID"
  host_stop bad
}

# Signals: signal|after ms.
SIGNAL_CASES=("TERM|50" "TERM|200" "TERM|2000" "HUP|2000" "INT|2000")

row_signals() {
  local entry signal after_ms pid
  host_start signals 640 480 || return
  for entry in "${SIGNAL_CASES[@]}"; do
    IFS='|' read -r signal after_ms <<<"$entry"
    abc_start --window-id "$HOST_ID"
    pid=$ABC_PID
    sleep "$(awk -v ms="$after_ms" 'BEGIN { print ms / 1000 }')"
    kill -"$signal" "$ABC_PID"
    CONTEXT="SIG$signal at $after_ms ms: "
    check "exit code 0" ends_with "$END_SECONDS" 0
    check "nothing on stderr" stderr_empty "$ERR"
    check "no shared memory segment left" segments_gone "$pid"
    CONTEXT=""
  done
  host_stop signals
}

# After a reset the piece starts again from the exporter's frame 0; without
# it the frames would be fifty on by then.
RESET_AFTER_MS=5000
SHOT_AFTER_RESET_MS=500

row_reset() {
  local w=1024 h=768 shot x y pw ph reset_ms guess
  host_start main "$w" "$h" 0 0 || return
  PLACE_MOST=1
  abc_start_seeded --scale 1 --window-id "$HOST_ID" || {
    check "abc starts under libfaketime" false
    return
  }
  check "abc draws letters in the centre" \
    wait_until "$START_SECONDS" letters_shown "$HOST_ID" "$w" "$h" "$LETTER_PIXELS_1TO1"
  read -r x y pw ph < <(place_of "$w" "$h")
  sleep "$(awk -v left=$((LAUNCH_MS + RESET_AFTER_MS - $(now_ms))) 'BEGIN { print (left > 0 ? left / 1000 : 0) }')"
  kill -USR1 "$ABC_PID"
  reset_ms=$(now_ms)
  sleep "$(awk -v ms="$SHOT_AFTER_RESET_MS" 'BEGIN { print ms / 1000 }')"
  check "SIGUSR1: abc runs on" kill -0 "$ABC_PID"
  shot=$(desktop_tmp)/reset.rgb
  window_rgb "$HOST_ID" "$shot" "$x" "$y" "$pw" "$ph"
  guess=$((($(now_ms) - reset_ms) / FRAME_INTERVAL_MS))
  check "and draws the exporter's first frames again" matches_exported "$shot" "$guess" \
    "$(format_of_depth 24)"
  check "black around the scene" black_around "$HOST_ID" "$w" "$h"
  destroy_ends
}

# SIGUSR1 cases: where|after ms.
USR1_CASES=("host window|50" "host window|2000" "desktop|50" "desktop|2000")

row_usr1() {
  local entry where after_ms
  host_start usr1 640 480 || return
  for entry in "${USR1_CASES[@]}"; do
    IFS='|' read -r where after_ms <<<"$entry"
    if [[ $where == desktop ]]; then abc_start; else abc_start --window-id "$HOST_ID"; fi
    sleep "$(awk -v ms="$after_ms" 'BEGIN { print ms / 1000 }')"
    kill -USR1 "$ABC_PID"
    CONTEXT="SIGUSR1 at $after_ms ms, $where: "
    sleep 1
    check "abc still runs a second later" kill -0 "$ABC_PID"
    kill -TERM "$ABC_PID"
    check "SIGTERM then ends it with 0" ends_with "$END_SECONDS" 0
    check "nothing on stderr" stderr_empty "$ERR"
    CONTEXT=""
  done
  host_stop usr1
}

row_two() {
  local first first_err first_id second second_err second_id w=400 h=300
  host_start one "$w" "$h" 0 0 || return
  first_id=$HOST_ID
  host_start other "$w" "$h" 500 0 || return
  second_id=$HOST_ID
  abc_start --window-id "$first_id"
  first=$ABC_PID
  first_err=$ERR
  abc_start --window-id "$second_id"
  second=$ABC_PID
  second_err=$ERR
  check "two at once: the first draws" wait_until "$START_SECONDS" letters_shown "$first_id" "$w" "$h" \
    "$LETTER_PIXELS_SHRUNK"
  check "two at once: the second draws" wait_until "$START_SECONDS" letters_shown "$second_id" "$w" "$h" \
    "$LETTER_PIXELS_SHRUNK"
  check "each shares memory with the server in segments of its own" own_segments "$first" "$second"
  ABC_PID=$first
  ERR=$first_err
  kill -TERM "$first"
  check "SIGTERM to the first ends it with 0" ends_with "$END_SECONDS" 0
  check "the first says nothing" stderr_empty "$first_err"
  ERR=$second_err
  check "the second runs on" kill -0 "$second"
  check "and still draws" wait_until 5 frames_change "$second_id" "$w" "$h"
  ABC_PID=$second
  host_say other destroy
  check "the second's window destroyed: it ends with 0" ends_with "$END_SECONDS" 0
  check "the second says nothing" stderr_empty "$ERR"
  check "no shared memory segment left by either" segments_gone "$first"
  check "nor by the other" segments_gone "$second"
  host_stop one
  host_stop other
}

# ------------------------------------------------------------- the hosts

# Sets RUN_AS, the command prefix that runs a host as an unprivileged user,
# and SAVER_HOME, a fresh home for it; makes the user when run as root.
saver_user() {
  SAVER_HOME=$(mktemp -d "${TMPDIR:-/tmp}/abc-saver-home.XXXXXX")
  RUN_AS=()
  if (($(id -u) != 0)); then return 0; fi
  if ! id "$SAVER_USER" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      "$SAVER_USER" || return 1
  fi
  chown "$SAVER_USER:" "$SAVER_HOME"
  RUN_AS=(setpriv --reuid="$SAVER_USER" --regid="$SAVER_USER" --init-groups)
  # The hosts run the piece from the build folder.
  "${RUN_AS[@]}" test -x "$ABC" || {
    desktop_log "$SAVER_USER cannot run $ABC"
    return 1
  }
}

saver_cleanup() { rm -rf "$SAVER_HOME"; }

# write_wrapper [PROGRAM [WRAPPER]]: writes WRAPPER (SAVER_HOME/abc-as-host),
# which runs PROGRAM (abc) as a host starts it, passes
# the host's signal on (a host signals the program it started, which is
# this script) and notes abc's pid and window in abc.started, its stderr in
# abc.err and its exit code in abc.status.
write_wrapper() {
  local program=${1:-$ABC} wrapper=${2:-$SAVER_HOME/abc-as-host}
  cat >"$wrapper" <<EOF
#!/bin/bash
dir=$SAVER_HOME
"$program" "\$@" 2>>"\$dir/abc.err" &
child=\$!
printf '%s %s\n' "\$child" "\${XSCREENSAVER_WINDOW:-}" >"\$dir/abc.started"
note() { [[ -e \$dir/abc.status ]] || printf '%s\n' "\$1" >"\$dir/abc.status"; }
trap 'kill -TERM "\$child" 2>/dev/null; wait "\$child"; note \$?; exit 0' TERM HUP INT
wait "\$child"
note \$?
EOF
  chmod 755 "$wrapper"
  if ((${#RUN_AS[@]} > 0)); then chown "$SAVER_USER:" "$wrapper"; fi
}

as_saver() { "${RUN_AS[@]}" env HOME="$SAVER_HOME" DISPLAY="$DISPLAY" "$@"; }

started() { [[ -s $SAVER_HOME/abc.started ]]; }
ended() { [[ -s $SAVER_HOME/abc.status ]]; }

# Sets HOSTED_PID and HOSTED_WINDOW from abc.started, and HOSTED_W, HOSTED_H.
read_started() {
  local geometry
  read -r HOSTED_PID HOSTED_WINDOW <"$SAVER_HOME/abc.started"
  geometry=$(window_geometry "$HOSTED_WINDOW")
  read -r _ _ HOSTED_W HOSTED_H <<<"$geometry"
  NOTE="pid $HOSTED_PID, window $HOSTED_WINDOW of ${HOSTED_W}x$HOSTED_H"
  [[ -n $HOSTED_PID && -n $HOSTED_WINDOW && -n $HOSTED_W ]]
}

status_is() {
  local status
  status=$(cat "$SAVER_HOME/abc.status")
  NOTE="exit code $status"
  [[ $status == "$1" ]]
}

# The checks of a piece that a host started: it draws, it moves.
hosted_draws() {
  check "the host started abc in its window" read_started || return 1
  check "abc draws letters in the centre of the host's window" \
    wait_until "$START_SECONDS" letters_shown "$HOSTED_WINDOW" "$HOSTED_W" "$HOSTED_H" "$LETTER_PIXELS_SHRUNK"
  check "frame after frame" wait_until 5 frames_change "$HOSTED_WINDOW" "$HOSTED_W" "$HOSTED_H"
}

# The checks of a piece that its host ended.
hosted_ended() {
  check "abc ends with 0" status_is 0
  check "and says nothing" stderr_empty "$SAVER_HOME/abc.err"
  check "no abc process left" wait_until 5 exited "$HOSTED_PID"
  check "no shared memory segment left" segments_gone "$HOSTED_PID"
}

xscreensaver_up() { as_saver xscreensaver-command -time >/dev/null 2>&1; }

row_xscreensaver() {
  CONTEXT="xscreensaver: "
  saver_user || {
    check "an unprivileged user for the host" false
    return
  }
  write_wrapper
  # One program, no fading (which delays the start by seconds), no lock.
  cat >"$SAVER_HOME/.xscreensaver" <<EOF
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	$SAVER_HOME/abc-as-host --root \n
EOF
  desktop_start_group "$SAVER_HOME/xscreensaver.log" \
    "${RUN_AS[@]}" env HOME="$SAVER_HOME" DISPLAY="$DISPLAY" xscreensaver --no-splash --verbose
  check "the daemon runs" wait_until "$START_SECONDS" xscreensaver_up || {
    CHECK_SHOWS_LOG=1 LOG=$SAVER_HOME/xscreensaver.log check "see its log" false
    saver_cleanup
    return
  }
  as_saver xscreensaver-command -activate >/dev/null
  if check "-activate starts abc" wait_until "$START_SECONDS" started; then
    hosted_draws
    NOTE="XSCREENSAVER_WINDOW=$HOSTED_WINDOW"
    check "the window named in hexadecimal" test "${HOSTED_WINDOW#0x}" != "$HOSTED_WINDOW"
    as_saver xscreensaver-command -deactivate >/dev/null
    check "-deactivate ends abc" wait_until "$END_SECONDS" ended && hosted_ended
  fi
  as_saver xscreensaver-command -exit >/dev/null 2>&1
  CONTEXT=""
  saver_cleanup
}

row_xsecurelock() {
  local locker
  CONTEXT="xsecurelock: "
  saver_user || {
    check "an unprivileged user for the host" false
    return
  }
  write_wrapper
  # Started without a function or subshell between, so that $! is the
  # locker itself (setpriv and env replace themselves by it).
  "${RUN_AS[@]}" env HOME="$SAVER_HOME" DISPLAY="$DISPLAY" XSECURELOCK_SAVER="$SAVER_HOME/abc-as-host" \
    xsecurelock >"$SAVER_HOME/xsecurelock.log" 2>&1 &
  locker=$!
  desktop_track "$locker"
  if check "the locker starts abc" wait_until "$START_SECONDS" started; then
    hosted_draws
    NOTE="XSCREENSAVER_WINDOW=$HOSTED_WINDOW"
    check "the window named in decimal" test "${HOSTED_WINDOW//[0-9]/}" = ""
    kill -TERM "$locker"
    check "SIGTERM to the locker ends abc" wait_until "$END_SECONDS" ended && hosted_ended
  fi
  CONTEXT=""
  saver_cleanup
}

# Sets MATE_ENV, the command prefix that runs a command as the host's user
# on the row's session bus, with the installed entries first among the data
# folders and the settings kept by dconf in the fresh home (an accessibility
# bus would outlive the row).
mate_env() {
  MATE_ENV=("${RUN_AS[@]}" env -u GSETTINGS_BACKEND HOME="$SAVER_HOME" DISPLAY="$DISPLAY"
    XDG_RUNTIME_DIR="$SAVER_HOME/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$SAVER_HOME/bus"
    XDG_DATA_DIRS="$SAVER_HOME/prefix/share:/usr/local/share:/usr/share" NO_AT_BRIDGE=1)
}
mate_as_saver() { "${MATE_ENV[@]}" "$@"; }

# group_stop PID: ends the process group that desktop_start_group made.
group_stop() {
  kill -- "-$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

mate_bus_up() {
  mate_as_saver dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping 2>/dev/null
}
mate_up() { mate_as_saver mate-screensaver-command --query >/dev/null 2>&1; }

# installed_entry ENTRY PROGRAM: the theme entry names PROGRAM with --root.
installed_entry() {
  NOTE=$(grep '^Exec=' "$1")
  grep -qxF "Exec=$2 --root" "$1"
}

# mate-screensaver starts only programs in its own folders and in
# xscreensaver's; the row's wrapper goes there for the row's time.
MATE_ENGINE_DIR=/usr/libexec/xscreensaver

row_mate_screensaver() {
  local prefix entry wrapper bus daemon theme=screensavers-abc
  CONTEXT="mate-screensaver: "
  if (($(id -u) != 0)); then
    check "runs as root (it puts a program in $MATE_ENGINE_DIR)" false
    CONTEXT=""
    return
  fi
  saver_user || {
    check "an unprivileged user for the host" false
    return
  }
  prefix=$SAVER_HOME/prefix
  entry=$prefix/share/applications/screensavers/abc.desktop
  NOTE=$(cmake --install "$BUILD_DIR" --prefix "$prefix" 2>&1 | tail -n 3)
  check "cmake --install installs the theme entry" test -f "$entry" || {
    saver_cleanup
    return
  }
  check "the entry starts the program's link in the screensavers' folder" \
    installed_entry "$entry" "$prefix/libexec/xscreensaver/abc"
  # That link, started through the wrapper that notes how it ends, from the
  # daemon's folder; the rest of the entry as installed.
  wrapper=$MATE_ENGINE_DIR/abc-as-host-$$
  trap 'rm -f "$wrapper"; desktop_exit' EXIT
  write_wrapper "$prefix/libexec/xscreensaver/abc" "$wrapper"
  sed -i "s|^Exec=.*|Exec=$wrapper --root|" "$entry"
  mkdir -m 700 "$SAVER_HOME/run"
  chown "$SAVER_USER:" "$SAVER_HOME/run"
  mate_env
  desktop_start_group "$SAVER_HOME/bus.log" "${MATE_ENV[@]}" \
    dbus-daemon --session --nofork --address="unix:path=$SAVER_HOME/bus"
  bus=$GROUP_PID
  if check "a session bus" wait_until "$START_SECONDS" mate_bus_up; then
    # One theme, no lock (deactivating would ask for a password).
    mate_as_saver gsettings set org.mate.screensaver mode single
    mate_as_saver gsettings set org.mate.screensaver themes "['$theme']"
    mate_as_saver gsettings set org.mate.screensaver lock-enabled false
    NOTE=$(mate_as_saver gsettings get org.mate.screensaver themes 2>&1)
    check "the theme selected" test "$NOTE" = "['$theme']"
    desktop_start_group "$SAVER_HOME/mate-screensaver.log" "${MATE_ENV[@]}" mate-screensaver --no-daemon
    daemon=$GROUP_PID
    if CHECK_SHOWS_LOG=1 LOG=$SAVER_HOME/mate-screensaver.log \
      check "the daemon runs" wait_until "$START_SECONDS" mate_up; then
      mate_as_saver mate-screensaver-command --activate >/dev/null 2>&1
      if check "--activate starts abc" wait_until "$START_SECONDS" started; then
        hosted_draws
        NOTE="XSCREENSAVER_WINDOW=$HOSTED_WINDOW"
        check "the window named in hexadecimal" test "${HOSTED_WINDOW#0x}" != "$HOSTED_WINDOW"
        mate_as_saver mate-screensaver-command --deactivate >/dev/null 2>&1
        check "--deactivate ends abc" wait_until "$END_SECONDS" ended && hosted_ended
      fi
      mate_as_saver mate-screensaver-command --exit >/dev/null 2>&1
    fi
    group_stop "$daemon"
  fi
  CONTEXT=""
  group_stop "$bus"
  rm -f "$wrapper"
  trap desktop_exit EXIT
  saver_cleanup
}

# ------------------------------------------------------- filling a window

# The largest channel difference allowed between the screen and the
# exporter's frame enlarged bilinearly by ImageMagick, as a share of full
# scale (10 of 255 levels): the X server (pixman) blends with weights of 7
# bits and rounds its way, ImageMagick blends in floating point; at most 8
# levels apart were seen, in a few dozen pixels of a frame. Anything
# misplaced by a pixel differs by far more wherever the letters have an
# edge (the white "a" on black: up to 255).
SMOOTH_TOLERANCE=4%
# The size at which a smooth shot is matched with the exporter's frames,
# and the error (root mean square, of full scale) below which a frame is
# taken at once: the shot's own frame came out at 0.0006, the frames next
# to it at 0.009 and more (the scene is mostly black, so every error is
# small).
THUMB_SIZE=200x150
THUMB_MATCH_ERROR=0.002
# Large windows take long to read on a loaded machine: the first letters
# are waited for this long there.
FILL_START_SECONDS=40

# exported_frames COUNT: the seeded run's frames 0 to COUNT - 1 in
# $(desktop_tmp)/frames.
exported_frames() {
  local dir
  dir=$(desktop_tmp)/frames
  rm -rf "$dir"
  "$FRAMES_TOOL" --seed "$FAKE_SEED" --out "$dir" --frames "$1" >"$dir.log" 2>&1 || {
    NOTE="abc-frames failed: $(head -c 200 "$dir.log")"
    return 1
  }
}

frame_file() { printf '%s/frames/frame-%05d.png' "$(desktop_tmp)" "$1"; }

# closest_frame SHOT_PNG GUESS FILTER: the exporter's frame, from GUESS back
# to the first (frames run behind the wall clock on a busy machine, never
# ahead), that the shot of the enlarged scene shows: for whole pixels the
# one that each square's pixel gives exactly, for a smooth one the one
# nearest to it once both are made small (their differences lie in the
# blend, the frames' in where the letters are).
closest_frame() {
  local shot=$1 guess=$2 filter=$3 k dir small frame error best="" best_error=""
  dir=$(desktop_tmp)/closest
  mkdir -p "$dir"
  small=$dir/shot.rgb
  if [[ $filter == point ]]; then
    convert "$shot" -sample "${SCENE_WIDTH}x$SCENE_HEIGHT!" -depth 8 "rgb:$small"
  else
    convert "$shot" -resize "${THUMB_SIZE}!" -depth 8 "$dir/shot.png"
  fi
  for ((k = guess; k >= 0; k--)); do
    if [[ $filter == point ]]; then
      convert "$(frame_file "$k")" -depth 8 "rgb:$dir/frame.rgb"
      if cmp -s "$small" "$dir/frame.rgb"; then
        printf '%s' "$k"
        return 0
      fi
      continue
    fi
    convert "$(frame_file "$k")" -resize "${THUMB_SIZE}!" "$dir/frame.png"
    error=$(compare -metric RMSE "$dir/shot.png" "$dir/frame.png" null: 2>&1 | sed -n 's/^[0-9.e+-]* (\([0-9.e+-]*\))$/\1/p')
    [[ -n $error ]] || continue
    if [[ -z $best_error ]] || awk -v a="$error" -v b="$best_error" 'BEGIN { exit !(a < b) }'; then
      best=$k best_error=$error
    fi
    if awk -v a="$error" -v b="$THUMB_MATCH_ERROR" 'BEGIN { exit !(a < b) }'; then break; fi
  done
  [[ -n $best ]] && printf '%s' "$best"
}

# shows_frame_enlarged SHOT PW PH GUESS FILTER: the shot of the scene's
# place is one of the exporter's frames (see closest_frame) enlarged to
# PW x PH: exactly in whole pixels (FILTER point), or within
# SMOOTH_TOLERANCE (FILTER triangle, bilinear). A miss is kept with a diff
# image.
shows_frame_enlarged() {
  local shot=$1 pw=$2 ph=$3 guess=$4 filter=$5 k enlarged shot_png differing dir
  shot_png=$(desktop_tmp)/place.png
  convert -size "${pw}x$ph" -depth 8 "rgb:$shot" "$shot_png"
  k=$(closest_frame "$shot_png" "$guess" "$filter") || {
    NOTE="no exported frame up to $guess shows in the squares"
    k=$guess
  }
  enlarged=$(desktop_tmp)/enlarged.png
  if [[ $filter == point ]]; then
    convert "$(frame_file "$k")" -sample "${pw}x$ph!" "$enlarged"
    differing=$(compare -metric AE "$shot_png" "$enlarged" null: 2>&1)
  else
    convert "$(frame_file "$k")" -filter Triangle -resize "${pw}x$ph!" "$enlarged"
    differing=$(compare -metric AE -fuzz "$SMOOTH_TOLERANCE" "$shot_png" "$enlarged" null: 2>&1)
  fi
  if [[ $differing == 0 ]]; then
    NOTE="frame $k"
    return 0
  fi
  dir=$(mktemp -d "${TMPDIR:-/tmp}/abc-fill-mismatch.XXXXXX")
  cp "$shot_png" "$dir/screen.png"
  cp "$enlarged" "$dir/exporter-enlarged.png"
  compare "$dir/screen.png" "$dir/exporter-enlarged.png" "$dir/diff.png" 2>/dev/null
  NOTE="frame $k: $differing pixels differ; screen, exporter and diff kept in $dir"
  return 1
}

# fill_run W H MOST FILTER WHAT [ABC_ARGS...]: the seeded piece in a window
# of W x H: letters in the scene's place, black around, and, frozen (SIGSTOP)
# once the exporter's hint is over, the place one of the exporter's frames
# enlarged there.
fill_run() {
  local w=$1 h=$2 most=$3 filter=$4 what=$5 x y pw ph shot guess stop_ms
  shift 5
  host_start fill "$w" "$h" || return
  read -r x y pw ph < <(place_of "$w" "$h" "$most")
  abc_start_seeded --window-id "$HOST_ID" "$@" || {
    check "abc starts under libfaketime" false
    return
  }
  check "abc draws letters in a ${pw}x$ph place at ($x, $y) of the ${w}x$h window" \
    wait_until "$FILL_START_SECONDS" letters_shown "$HOST_ID" "$w" "$h" "$LETTER_PIXELS_1TO1" "$x" "$y" "$pw" "$ph"
  check "black around the scene" black_around "$HOST_ID" "$w" "$h" "$x" "$y" "$pw" "$ph"
  sleep "$(awk -v left=$((LAUNCH_MS + COMPARE_AFTER_MS - $(now_ms))) 'BEGIN { print (left > 0 ? left / 1000 : 0) }')"
  kill -STOP "$ABC_PID"
  stop_ms=$(now_ms)
  shot=$(desktop_tmp)/fill.rgb
  window_rgb "$HOST_ID" "$shot" "$x" "$y" "$pw" "$ph"
  kill -CONT "$ABC_PID"
  guess=$(((stop_ms - LAUNCH_MS) / FRAME_INTERVAL_MS))
  if exported_frames $((guess + 1)); then
    check "$what" shows_frame_enlarged "$shot" "$pw" "$ph" "$guess" "$filter"
  else
    check "abc-frames makes the frames to compare with" false
  fi
  kill -TERM "$ABC_PID"
  check "SIGTERM ends it with 0" ends_with "$END_SECONDS" 0
  check "and it says nothing" stderr_empty "$ERR"
  host_stop fill
}

row_fill() {
  fill_run "$1" "$2" 0 triangle \
    "the scene fills the window smoothly: the exporter's frame enlarged bilinearly, within $SMOOTH_TOLERANCE"
}

# ------------------------------------------------------------------- the run

# run_row ROW: runs the row on a server of its own; fails only when the
# server does not start.
run_row() {
  desktop_cleanup
  PLACE_MOST=0
  DESKTOP_SCREEN_WIDTH=$STANDARD_SCREEN_WIDTH DESKTOP_SCREEN_HEIGHT=$STANDARD_SCREEN_HEIGHT
  case $1 in
    fill-4k | fill-1080 | whole-4k | no-render) DESKTOP_SCREEN_WIDTH=3840 DESKTOP_SCREEN_HEIGHT=2160 ;;
  esac
  case $1 in
    depth15) desktop_xvfb_start 15 || return 1 ;;
    depth16) desktop_xvfb_start 16 || return 1 ;;
    depth8) desktop_xvfb_start 8 || return 1 ;;
    noshm) desktop_xvfb_start 24 -extension MIT-SHM || return 1 ;;
    no-render) desktop_xvfb_start 24 -extension RENDER || return 1 ;;
    other-screen) desktop_xvfb_start 24 -screen 1 640x480x24 || return 1 ;;
    # A settings dialog's preview lies in a window that a manager manages.
    preview) desktop_start 24 || return 1 ;;
    *) desktop_xvfb_start 24 || return 1 ;;
  esac
  printf -- '--- %s on %s\n' "$1" "$DISPLAY"
  case $1 in
    xscreensaver) row_xscreensaver ;;
    xsecurelock) row_xsecurelock ;;
    mate-screensaver) row_mate_screensaver ;;
    window-id) row_window_id ;;
    preview) row_preview ;;
    one-dash) row_one_dash ;;
    bad-ids) row_bad_ids ;;
    signals) row_signals ;;
    reset) row_reset ;;
    usr1) row_usr1 ;;
    two) row_two ;;
    depth15) row_depth 15 ;;
    depth16) row_depth 16 ;;
    depth32) row_depth 24 32 ;;
    noshm) row_noshm ;;
    depth8) row_depth8 ;;
    other-screen) row_other_screen ;;
    lost) row_lost ;;
    fill-4k) row_fill 3840 2160 ;;
    fill-1080) row_fill 1920 1080 ;;
    whole-4k)
      fill_run 3840 2160 2 point "--scale 2: the exporter's frame in 2 x 2 squares, exactly" --scale 2
      ;;
    no-render)
      fill_run 3840 2160 1000 point "without RENDER: the exporter's frame in 3 x 3 squares, exactly"
      ;;
    *) check "row '$1' is known" false ;;
  esac
  return 0
}

for row in "${ROWS[@]}"; do
  if ! run_row "$row"; then check "$row: the X server starts" false; fi
done
check_summary
