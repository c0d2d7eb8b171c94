#!/usr/bin/env bash
# Drives the real abc on a real X server with a real window manager (Xvfb
# and openbox), at screen depths 16 and 24 unless others are given, and
# checks what a user sees: the backdrop, the main window, the hint, the help
# window, the keys, the ways the program ends, and that the pixels on the
# screen are the frames that abc-frames draws.
#
#   tests/desktop/abc_desktop.sh BUILD_DIR [DEPTH[-noshm]...]
#
# A depth with -noshm runs a server without shared memory (the MIT-SHM
# extension off, as for a remote display), where the program sends its
# pixels through the X connection itself; 24-noshm is among the defaults.
#
# BUILD_DIR holds shell/abc, tools/abc-frames and tests/desktop/
# abc-cursor-probe. The pixel comparison needs libfaketime (Debian package
# faketime). Prints one line a check and closes with "N passed, N failed";
# exits non-zero when any check failed. A check that the machine was too
# slow to decide prints "skip" and counts neither way. When pixels differ,
# the two pictures and a diff image are kept in a folder whose path is
# printed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/lib.sh"

BUILD_DIR=${1:?usage: abc_desktop.sh BUILD_DIR [DEPTH[-noshm]...]}
shift
DEPTHS=("$@")
if ((${#DEPTHS[@]} == 0)); then DEPTHS=(16 24 24-noshm); fi

ABC=$(find_program abc) || exit 1
FRAMES_TOOL=$(find_program abc-frames) || exit 1
CURSOR_PROBE=$(find_program abc-cursor-probe) || exit 1


# Limits: generous for a loaded machine; the waits end as soon as the
# condition holds.
START_SECONDS=20
EVENT_SECONDS=5
# A signal or a close request must end the program within this.
PROMPT_SECONDS=3
# The leave sequence takes at most about 9.4 s after Escape is released.
LEAVE_SECONDS=15
NEVER_ACTIVE_SECONDS=1
EXPORT_SECONDS=60

SCREEN_WIDTH=$DESKTOP_SCREEN_WIDTH
SCREEN_HEIGHT=$DESKTOP_SCREEN_HEIGHT
# Points for the pointer: inside the main window, on the backdrop outside
# it, inside the help window.
MAIN_POINT=(400 300)
BACKDROP_POINT=(5 5)
HELP_POINT=(200 150)
# The label's white pixels may sit a little off the centre of its panel,
# by the glyphs' side bearings; twice the offset, in pixels.
HINT_CENTRE_SLACK2=8
# The help text has well over this many white pixels.
HELP_TEXT_MIN_PIXELS=200
# A pixel counts as white when each channel is above this share of full
# scale: 248 and up, so that 16-bit white (248, 252, 248) counts.
WHITE_THRESHOLD=96%

# The hint shows 2 s after the main window is made and hides 5 s later, by
# the program's clock, which starts somewhere between the launch and the
# moment the window is first seen. A shot tells something only when it
# falls on the same side of the change for every start in that span; the
# hint's timer may also fire late on a busy machine, by up to
# HINT_LATE_MS. Shots are taken at these times after the window is seen.
HINT_SHOWS_MS=2000
HINT_HIDES_MS=7000
HINT_LATE_MS=500
HINT_SHOT_MS=3000
LATE_SHOT_MS=7500
# The help window's timer counts from its creation, which follows F1; the
# hide is seen by polling, so it may be seen somewhat late, never early.
HELP_HIDES_EARLIEST_MS=4900
HELP_HIDES_LATEST_SECONDS=9

# The exporter's frame 50 has nothing of the scene in the hint's rows, so
# it gives the hint's label alone (see the seeded run in lib.sh).
LABEL_FRAME=50


EXIT_STARTUP_ERROR=1

# When the shots of the seeded run began and ended (set by take_shot).
SHOT_END_early=0
SHOT_START_hint=0 SHOT_END_hint=0
SHOT_END_late=0

# Sleeps until the given moment (ms, as now_ms gives it): the timeline
# checks look at given moments.
sleep_until_ms() {
  local left=$(($1 - $(now_ms)))
  if ((left > 0)); then sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"; fi
}

# ---------------------------------------------------------------- the program

# Starts abc with the clock of the day frozen, so that it draws with
# FAKE_SEED. The sanitizers' run-time wants to come first among the loaded
# libraries; libfaketime has to come first here, which is harmless. The leak
# check at exit stops the program's threads in a way that libfaketime's
# wrapped thread calls break now and then (glibc then aborts on a futex
# error), so it is left to the runs without libfaketime; escape_run covers
# the same ending with it.
start_abc_seeded() {
  local library
  library=$(faketime_library) || {
    desktop_log "libfaketime not found (apt-get install faketime)"
    return 1
  }
  start_abc LD_PRELOAD="$library" FAKETIME="$FAKE_DAY_TIME" FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
}

running() { kill -0 "$ABC_PID" 2>/dev/null; }


# Sets MAIN, and SEEN_MS to the moment it was first seen.
find_main_window() {
  MAIN=$(find_window "$START_SECONDS" --name abc)
  SEEN_MS=$(now_ms)
  [[ -n $MAIN ]]
}

find_backdrop() {
  BACKDROP=$(find_window "$EVENT_SECONDS" --name Splash)
  [[ -n $BACKDROP ]]
}

find_abc_windows() { find_main_window && find_backdrop; }

# ------------------------------------------------------------- window checks

prop_is() {
  local got
  got=$(window_prop "$1" "$2")
  [[ $got == "$3" ]] || NOTE="$got"
  [[ $got == "$3" ]]
}

# Borderless: the window manager puts no frame around it, and the window
# asks for no decorations.
borderless() {
  prop_is "$1" _NET_FRAME_EXTENTS "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0" &&
    window_prop "$1" _MOTIF_WM_HINTS | grep -q '= 0x2, 0x0, 0x0'
}

not_offered() { ! xdpyinfo -queryExtensions | grep -q "^ *$1 "; }

none_exist() {
  local id
  for id in "$@"; do
    if window_exists "$id"; then
      NOTE="window $id still exists"
      return 1
    fi
  done
}

# vanish_together SECONDS A B: polls the map state of both windows until
# neither is shown. Each poll reads A, B, A, B; a window seen gone between
# two sightings of the other one still shown has vanished on its own.
vanish_together() {
  local seconds=$1 a=$2 b=$3 a1 b1 a2 b2 deadline_ms
  deadline_ms=$(($(now_ms) + seconds * 1000))
  while :; do
    a1=0 b1=0 a2=0 b2=0
    is_viewable "$a" && a1=1
    is_viewable "$b" && b1=1
    is_viewable "$a" && a2=1
    is_viewable "$b" && b2=1
    if ((a1 && a2 && !b1)) || ((b1 && b2 && !a2)); then
      NOTE="seen one shown while the other was gone: $a1$b1$a2$b2"
      return 1
    fi
    if ((!a1 && !b1 && !a2 && !b2)); then return 0; fi
    if (($(now_ms) >= deadline_ms)); then
      NOTE="still shown after $seconds s"
      return 1
    fi
    sleep "$DESKTOP_POLL_SECONDS"
  done
}

# -------------------------------------------------------------- screen pixels

shot_path() { printf '%s/%s.%s' "$(desktop_tmp)" "$1" "$2"; }

# take_shot NAME: dumps the main window as NAME.xwd and records when the
# dump began and ended (SHOT_START_NAME, SHOT_END_NAME); read later by
# shot_rgb. The window is dumped on its own: a dump of the whole screen
# merges the windows' colour tables, which some tools get wrong.
take_shot() {
  local start
  start=$(now_ms)
  xwd -id "$MAIN" -silent >"$(shot_path "$1" xwd)" || return 1
  printf -v "SHOT_START_$1" '%s' "$start"
  printf -v "SHOT_END_$1" '%s' "$(now_ms)"
}

# shot_rgb NAME: the main window's pixels of the shot as NAME.rgb.
shot_rgb() {
  xwd_region_rgb "$(shot_path "$1" xwd)" 0 0 "$MAIN_WIDTH" "$MAIN_HEIGHT" "$(shot_path "$1" rgb)"
}

# rows_of RGB FIRST COUNT OUT: rows of an 800-pixel-wide raw RGB picture.
rows_of() {
  dd if="$1" of="$4" bs=$((MAIN_WIDTH * BYTES_PER_RGB)) skip="$2" count="$3" status=none
}

# box_of RGB X W OUT: columns X to X + W - 1 of the hint's rows.
box_of() {
  convert -size "${MAIN_WIDTH}x$MAIN_HEIGHT" -depth 8 "rgb:$1" -crop "${3}x$HINT_ROWS+$2+$HINT_TOP" \
    +repage -depth 8 "rgb:$4"
}

digest() { md5sum "$1" | cut -d' ' -f1; }

# white_box RGB W H: prints "COUNT WIDTHxHEIGHT+X+Y" of the white pixels.
white_box() {
  convert -size "${2}x$3" -depth 8 "rgb:$1" -channel RGB -threshold "$WHITE_THRESHOLD" +channel \
    -separate -evaluate-sequence min -format '%[fx:round(mean*w*h)] %@' info: 2>/dev/null
}

# help_text_shown WINDOW: the help window holds white text.
help_text_shown() {
  local dump rgb count box
  dump=$(shot_path help xwd)
  rgb=$(shot_path help rgb)
  xwd -id "$1" -silent >"$dump" && xwd_region_rgb "$dump" 0 0 "$HELP_WIDTH" "$HELP_HEIGHT" "$rgb" || return 1
  read -r count box < <(white_box "$rgb" "$HELP_WIDTH" "$HELP_HEIGHT")
  NOTE="$count white pixels"
  ((count >= HELP_TEXT_MIN_PIXELS))
}

# ------------------------------------------------------ the exporter's frames

frame_png() { printf '%s/frame-%05d.png' "$FRAMES_DIR" "$1"; }
frame_rgb() { printf '%s/frame-%05d.rgb' "$FRAMES_DIR" "$1"; }

# Starts abc-frames in the background for frames 0 to COUNT - 1 with the
# seed of the seeded run; sets EXPORT_PID.
start_export() {
  local format=$1 count=$2
  nice -n 10 "$FRAMES_TOOL" --seed "$FAKE_SEED" --out "$FRAMES_DIR" --frames "$count" \
    --format "$format" >"$FRAMES_DIR/exporter.log" 2>&1 &
  EXPORT_PID=$!
  desktop_track "$EXPORT_PID"
  EXPORT_COUNT=$count
}

export_done() {
  local code
  wait_until "$EXPORT_SECONDS" exited "$EXPORT_PID" || return 1
  wait "$EXPORT_PID"
  code=$?
  [[ $code == 0 && -s $(frame_png $((EXPORT_COUNT - 1))) ]] || {
    NOTE="exit code $code"
    cat "$FRAMES_DIR/exporter.log" >&2
    return 1
  }
}

# The raw pixels of exported frame K, made once.
frame_raw() {
  local raw
  raw=$(frame_rgb "$1")
  [[ -s $raw ]] || convert "$(frame_png "$1")" -depth 8 "rgb:$raw"
  printf '%s' "$raw"
}

frame_body_digest() {
  local cached=$FRAMES_DIR/body-$1.md5 body
  if [[ ! -s $cached ]]; then
    body=$FRAMES_DIR/body.rgb
    body_of "$(frame_raw "$1")" "$body"
    digest "$body" >"$cached"
  fi
  cat "$cached"
}

# find_frame DIGEST GUESS: the exported frame whose body has DIGEST,
# searched outward from GUESS; frames run behind the wall clock on a busy
# machine, so any frame may be the one.
find_frame() {
  local digest=$1 guess=$2 step k
  ((guess >= EXPORT_COUNT)) && guess=$((EXPORT_COUNT - 1))
  ((guess < 0)) && guess=0
  for ((step = 0; step < 2 * EXPORT_COUNT; step++)); do
    if ((step % 2 == 0)); then k=$((guess - step / 2)); else k=$((guess + (step + 1) / 2)); fi
    ((k < 0 || k >= EXPORT_COUNT)) && continue
    if [[ $(frame_body_digest "$k") == "$digest" ]]; then
      printf '%s' "$k"
      return 0
    fi
  done
  return 1
}

# Keeps the two pictures and a diff image of a mismatch; prints the folder.
keep_mismatch() {
  local name=$1 shot=$2 frame=$3 w=$4 h=$5 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/abc-desktop-mismatch.XXXXXX")
  convert -size "${w}x$h" -depth 8 "rgb:$shot" "$dir/$name-screen.png"
  convert -size "${w}x$h" -depth 8 "rgb:$frame" "$dir/$name-exporter.png"
  compare "$dir/$name-screen.png" "$dir/$name-exporter.png" "$dir/$name-diff.png" 2>/dev/null
  printf '     pixels differ: screen, exporter and diff kept in %s\n' "$dir" >&2
}

# Sets LABEL_X and LABEL_W from the white pixels of the label frame's hint
# rows; fails unless they are centred.
read_label() {
  local rows count box
  rows=$FRAMES_DIR/label-rows.rgb
  rows_of "$(frame_raw "$LABEL_FRAME")" "$HINT_TOP" "$HINT_ROWS" "$rows"
  read -r count box < <(white_box "$rows" "$MAIN_WIDTH" "$HINT_ROWS")
  LABEL_W=${box%%x*}
  LABEL_X=${box#*+}
  LABEL_X=${LABEL_X%%+*}
  NOTE="$count white pixels at $box"
  [[ $count -gt 0 ]] || return 1
  local offset2=$((2 * LABEL_X + LABEL_W - MAIN_WIDTH))
  ((offset2 < 0)) && offset2=$((-offset2))
  ((offset2 <= HINT_CENTRE_SLACK2))
}

# label_in_shot NAME: the shot shows the label, pixel for pixel, where the
# exporter's label frame has it.
label_in_shot() {
  local shot_box frame_box
  shot_box=$(shot_path "$1" box.rgb)
  frame_box=$FRAMES_DIR/label-box.rgb
  box_of "$(shot_path "$1" rgb)" "$LABEL_X" "$LABEL_W" "$shot_box"
  [[ -s $frame_box ]] || box_of "$(frame_raw "$LABEL_FRAME")" "$LABEL_X" "$LABEL_W" "$frame_box"
  cmp -s "$shot_box" "$frame_box"
}

label_shown() {
  label_in_shot "$1" && return 0
  keep_mismatch "$1-label" "$(shot_path "$1" box.rgb)" "$FRAMES_DIR/label-box.rgb" "$LABEL_W" "$HINT_ROWS"
  return 1
}

label_absent() { ! label_in_shot "$1"; }

# shot_matches_frame NAME: outside the hint's rows, the shot equals one of
# the exporter's frames; sets MATCHED_FRAME. On a mismatch the frame that
# the time since the window was seen suggests is kept for comparison.
shot_matches_frame() {
  local name=$1 body guess end_var
  end_var=SHOT_END_$name
  MATCHED_FRAME=""
  body=$(shot_path "$name" body.rgb)
  body_of "$(shot_path "$name" rgb)" "$body"
  guess=$(((${!end_var} - SEEN_MS) / FRAME_INTERVAL_MS))
  if MATCHED_FRAME=$(find_frame "$(digest "$body")" "$guess"); then
    NOTE="frame $MATCHED_FRAME"
    return 0
  fi
  ((guess >= EXPORT_COUNT)) && guess=$((EXPORT_COUNT - 1))
  body_of "$(frame_raw "$guess")" "$FRAMES_DIR/guess-body.rgb"
  NOTE="no exported frame matches; kept frame $guess"
  keep_mismatch "$name-body" "$body" "$FRAMES_DIR/guess-body.rgb" "$MAIN_WIDTH" $((MAIN_HEIGHT - HINT_ROWS))
  return 1
}

# rows_equal_frame NAME K: the hint's rows of the shot, across the whole
# width, equal those of exported frame K.
rows_equal_frame() {
  local rows frame_rows
  rows=$(shot_path "$1" rows.rgb)
  frame_rows=$FRAMES_DIR/rows-$2.rgb
  rows_of "$(shot_path "$1" rgb)" "$HINT_TOP" "$HINT_ROWS" "$rows"
  rows_of "$(frame_raw "$2")" "$HINT_TOP" "$HINT_ROWS" "$frame_rows"
  NOTE="frame $2"
  cmp -s "$rows" "$frame_rows" && return 0
  keep_mismatch "$1-hint-rows" "$rows" "$frame_rows" "$MAIN_WIDTH" "$HINT_ROWS"
  return 1
}

frame_has_hint() { (($1 >= FIRST_HINT_FRAME && $1 <= LAST_HINT_FRAME)); }

# ------------------------------------------------------------------- the runs

# The seeded run: the hint's timeline, windows, backdrop, pointer, the help
# window, Escape on it and after it, and the pixels against the exporter.
main_run() {
  local depth=$1 f1_ms hidden_ms help=""
  start_abc_seeded || {
    check "abc starts under libfaketime" false
    return
  }
  check "main window appears" find_main_window
  [[ -n $MAIN ]] || return
  # Shots for the hint's timeline, judged once the exporter's frames exist.
  take_shot early
  sleep_until_ms $((SEEN_MS + HINT_SHOT_MS))
  take_shot hint

  check "backdrop appears" find_backdrop
  [[ -n $BACKDROP ]] || return
  check "main window 800 x 600 at ($MAIN_LEFT, $MAIN_TOP)" wait_until "$EVENT_SECONDS" geometry_is "$MAIN" \
    "$MAIN_LEFT $MAIN_TOP $MAIN_WIDTH $MAIN_HEIGHT"
  check "main window is borderless" borderless "$MAIN"
  check "main window is topmost (_NET_WM_STATE_ABOVE)" has_wm_state "$MAIN" _NET_WM_STATE_ABOVE
  check "WM_NAME is abc" prop_is "$MAIN" WM_NAME 'WM_NAME(STRING) = "abc"'
  check "_NET_WM_NAME is abc" prop_is "$MAIN" _NET_WM_NAME '_NET_WM_NAME(UTF8_STRING) = "abc"'
  check "WM_CLASS is abc, abc" prop_is "$MAIN" WM_CLASS 'WM_CLASS(STRING) = "abc", "abc"'
  check "main window carries an icon (_NET_WM_ICON)" has_icon "$MAIN"
  check "main window is active" wait_until "$EVENT_SECONDS" is_active "$MAIN"
  check "backdrop covers the screen" geometry_is "$BACKDROP" "0 0 $SCREEN_WIDTH $SCREEN_HEIGHT"
  check "backdrop lies below the main window" is_below "$BACKDROP" "$MAIN"
  check "backdrop is not active" not_active "$BACKDROP"

  check "no pointer over the main window" pointer_over "${MAIN_POINT[@]}" pointer_hidden
  check "pointer shown over the backdrop" pointer_over "${BACKDROP_POINT[@]}" pointer_shown
  xdotool click 1
  check "clicked backdrop never becomes active" never_active_within "$NEVER_ACTIVE_SECONDS" "$BACKDROP"
  check "main window still active after the click" is_active "$MAIN"
  check "clicked backdrop stays below the main window" is_below "$BACKDROP" "$MAIN"
  xdotool mousemove "${MAIN_POINT[@]}"

  # F1 opens the help window over the main window's top-left corner.
  f1_ms=$(now_ms)
  xdotool key F1
  help=$(find_window "$EVENT_SECONDS" --name "$HELP_TITLE")
  check "F1 shows the help window" test -n "$help"
  if [[ -n $help ]]; then
    check "help window 300 x 134 at ($HELP_LEFT, $HELP_TOP)" wait_until "$EVENT_SECONDS" geometry_is "$help" \
      "$HELP_LEFT $HELP_TOP $HELP_WIDTH $HELP_HEIGHT"
    check "help window is active" wait_until "$EVENT_SECONDS" is_active "$help"
    check "help window is in front of the main window" is_below "$MAIN" "$help"
    check "help window shows white text" wait_until "$EVENT_SECONDS" help_text_shown "$help"
    check "no pointer over the help window" pointer_over "${HELP_POINT[@]}" pointer_hidden
    xdotool key Escape
    check "Escape on the help window leaves the program running" running
    check "help window hides after about 5 s" wait_until "$HELP_HIDES_LATEST_SECONDS" not_viewable "$help"
    hidden_ms=$(now_ms)
    check "(not before $HELP_HIDES_EARLIEST_MS ms: after $((hidden_ms - f1_ms)) ms)" \
      test $((hidden_ms - f1_ms)) -ge "$HELP_HIDES_EARLIEST_MS"
    check "main window is active again" wait_until "$EVENT_SECONDS" is_active "$MAIN"
  fi

  sleep_until_ms $((SEEN_MS + LATE_SHOT_MS))
  take_shot late
  # No frame on the screen so far is newer than the time since the launch
  # allows; the exporter makes them while the leave sequence plays.
  start_export "$(format_of_depth "$depth")" $(((SHOT_END_late - LAUNCH_MS) / FRAME_INTERVAL_MS + 1))

  xdotool key Escape
  check "Escape released in the main window ends abc with 0" ends_with "$LEAVE_SECONDS" 0
  check "all its windows are gone" none_exist "$MAIN" "$BACKDROP" ${help:+"$help"}

  check "abc-frames made the frames for the comparison" export_done || return
  judge_shots
}

# The hint's timeline and the pixels, from the shots of the seeded run.
judge_shots() {
  local shot
  check "exporter's label is white and centred in rows $HINT_TOP..$((HINT_TOP + HINT_ROWS - 1))" read_label ||
    return
  for shot in early hint late; do
    shot_rgb "$shot" || check "the $shot shot can be read" false
  done

  # At about 1 s: no hint, if the shot surely came before the program's
  # clock could reach 2 s.
  if ((SHOT_END_early < LAUNCH_MS + HINT_SHOWS_MS)); then
    check "no hint at about 1 s" label_absent early
  else
    skip "no hint at about 1 s" "the window showed $((SEEN_MS - LAUNCH_MS)) ms after the launch"
  fi

  # At about 3 s: the hint, if the shot surely came after it showed and
  # before it hid.
  if ((SHOT_START_hint >= SEEN_MS + HINT_SHOWS_MS + HINT_LATE_MS &&
    SHOT_END_hint < LAUNCH_MS + HINT_HIDES_MS)); then
    check "hint at about 3 s: the exporter's label, pixel for pixel" label_shown hint
  else
    skip "hint at about 3 s" "the window showed $((SEEN_MS - LAUNCH_MS)) ms after the launch"
  fi
  check "main window at about 3 s equals an exporter frame" shot_matches_frame hint
  if [[ -n $MATCHED_FRAME ]] && label_in_shot hint && frame_has_hint "$MATCHED_FRAME"; then
    check "hint rows at about 3 s, whole width, equal the exporter's" rows_equal_frame hint "$MATCHED_FRAME"
  else
    skip "hint rows at about 3 s equal the exporter's" "no frame with the hint to compare with"
  fi

  # After 7.5 s: the hint is gone, and the animation runs on as the exporter
  # draws it, so Escape on the help window did not start the leave sequence.
  check "hint gone after 7.5 s" label_absent late
  check "after Escape on the help window the animation runs on: equals an exporter frame" \
    shot_matches_frame late
  if [[ -n $MATCHED_FRAME ]] && ! frame_has_hint "$MATCHED_FRAME"; then
    check "hint rows after 7.5 s, whole width, equal the exporter's" rows_equal_frame late "$MATCHED_FRAME"
  else
    skip "hint rows after 7.5 s equal the exporter's" "no frame without the hint to compare with"
  fi
}

# Escape in the main window, without libfaketime.
escape_run() {
  start_abc
  check "abc starts" find_abc_windows
  [[ -n $MAIN && -n $BACKDROP ]] || return
  check "main window is active" wait_until "$EVENT_SECONDS" is_active "$MAIN"
  xdotool key Escape
  check "Escape released ends abc with 0" ends_with "$LEAVE_SECONDS" 0
  check "its windows are gone" none_exist "$MAIN" "$BACKDROP"
}

close_request_run() {
  start_abc
  check "abc starts" find_abc_windows
  [[ -n $MAIN && -n $BACKDROP ]] || return
  wait_until "$EVENT_SECONDS" is_active "$MAIN"
  wmctrl -i -c "$MAIN"
  check "close request: backdrop and main window vanish together" \
    vanish_together "$PROMPT_SECONDS" "$MAIN" "$BACKDROP"
  check "close request ends abc with 0" ends_with "$PROMPT_SECONDS" 0
  check "its windows are gone" none_exist "$MAIN" "$BACKDROP"
}

sigterm_with_help_run() {
  local help
  start_abc
  check "abc starts" find_abc_windows
  [[ -n $MAIN && -n $BACKDROP ]] || return
  wait_until "$EVENT_SECONDS" is_active "$MAIN"
  xdotool key F1
  help=$(find_window "$EVENT_SECONDS" --name "$HELP_TITLE")
  check "help window shown" test -n "$help"
  kill -TERM "$ABC_PID"
  check "SIGTERM with a help window ends abc with 0" ends_with "$PROMPT_SECONDS" 0
  check "all its windows are gone" none_exist "$MAIN" "$BACKDROP" ${help:+"$help"}
}

START_MS=$(now_ms)
for entry in "${DEPTHS[@]}"; do
  depth=${entry%-noshm}
  server_args=()
  CONTEXT="depth $depth: "
  if [[ $entry == *-noshm ]]; then
    server_args=(-extension MIT-SHM)
    CONTEXT="depth $depth, no shared memory: "
  fi
  # Made here, in this shell, so that every later $(desktop_tmp) finds it.
  desktop_tmp >/dev/null
  FRAMES_DIR=$(desktop_tmp)/frames
  mkdir -p "$FRAMES_DIR"
  if desktop_start "$depth" "${server_args[@]}"; then
    check "screen depth is $depth" test "$(desktop_depth)" == "$depth"
    if ((${#server_args[@]} > 0)); then
      check "the server offers no shared memory" not_offered MIT-SHM
    fi
    main_run "$depth"
    escape_run
    close_request_run
    sigterm_with_help_run
    stop_abc
  else
    check "desktop starts" false
  fi
  desktop_cleanup
done
desktop_tmp >/dev/null
no_display_checks "$ABC" "$EXIT_STARTUP_ERROR"
desktop_cleanup

if ((SKIPPED > 0)); then printf '%d skipped: the machine was too slow to tell\n' "$SKIPPED"; fi
printf 'run time %d s\n' $((($(now_ms) - START_MS) / 1000)) >&2
check_summary
