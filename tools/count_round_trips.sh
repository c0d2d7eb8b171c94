#!/usr/bin/env bash
# Counts the round trips abc makes to the X server: the replies it waits for
# (every request that waits for the server's answer, XSync included), on a
# real X server (Xvfb, 24-bit, with openbox), phase by phase:
#
#   start-up  from exec until the main window is active
#   idle      the next 2 s, with the main window active
#   help      F1, the help window shown and hidden after its 5 s, the keys
#             back with the main window, and 1 s more
#   exit      Escape, until the program has ended
#
#   tools/count_round_trips.sh BUILD_DIR
#
# A small library loaded into abc with LD_PRELOAD (round_trips/reply_counter.c,
# built here with cc) notes each reply with its time and call stack. For each
# phase the script prints the count and, for each place, how many: the X
# function called, and the program's own innermost function with its source
# line (where the call came from inside another library, such as an X
# extension's, that line is the call into that library).
# Needs a build with debugging information (RelWithDebInfo) for the names.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/../tests/desktop/lib.sh"

BUILD_DIR=${1:?usage: count_round_trips.sh BUILD_DIR}
ABC=$(find_program abc) || exit 2
PROGRAM_NAME=$(basename "$ABC")

DEPTH=24
START_SECONDS=10
IDLE_SECONDS=2
EVENT_SECONDS=5
# The help window hides itself 5 s after it opened.
HELP_HIDE_SECONDS=10
AFTER_HELP_SECONDS=1
# The leave sequence takes at most 94 frames of 100 ms.
LEAVE_SECONDS=20

TMP=$(desktop_tmp)
COUNTER=$TMP/libreply_counter.so
REPLIES=$TMP/replies.log

give_up() {
  echo "count_round_trips: $*" >&2
  exit 2
}

cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$COUNTER" "$HERE/round_trips/reply_counter.c" \
  -ldl || give_up "cannot build the reply counter"
desktop_start "$DEPTH" || give_up "the desktop does not start"

help_shown() { first_viewable_window --name "^$HELP_TITLE\$" >/dev/null; }
help_hidden() { ! help_shown; }
now_ns() { date +%s%N; }

env LD_PRELOAD="$COUNTER" ABC_REPLY_LOG="$REPLIES" "$ABC" >"$TMP/abc.log" 2>&1 &
PID=$!
desktop_track "$PID"
MAIN=$(find_window "$START_SECONDS" --name "$MAIN_TITLE") || give_up "no main window"
wait_until "$START_SECONDS" is_active "$MAIN" || give_up "the main window does not become active"
ACTIVE_NS=$(now_ns)
sleep "$IDLE_SECONDS"
HELP_NS=$(now_ns)
xdotool key F1
wait_until "$EVENT_SECONDS" help_shown || give_up "F1 shows no help window"
wait_until "$HELP_HIDE_SECONDS" help_hidden || give_up "the help window does not hide itself"
wait_until "$EVENT_SECONDS" is_active "$MAIN" || give_up "the main window is not active again"
sleep "$AFTER_HELP_SECONDS"
EXIT_NS=$(now_ns)
xdotool key Escape
wait_until "$LEAVE_SECONDS" exited "$PID" || give_up "Escape does not end the program"
[[ -s $REPLIES ]] || give_up "no reply was noted (is LD_PRELOAD honoured?)"

# The program's own frames, each looked up once: OFFSET FUNCTION FILE:LINE.
PROGRAM_FILE=$(grep -o "[^ ]*/$PROGRAM_NAME+" "$REPLIES" | head -n 1)
PROGRAM_FILE=${PROGRAM_FILE%+}
SITES=$TMP/sites
grep -o "/$PROGRAM_NAME+0x[0-9a-f]*" "$REPLIES" | sed 's/.*+//' | sort -u >"$TMP/offsets"
# A return address lies after its call; one byte back is the call's line.
while read -r offset; do printf '0x%x\n' $((offset - 1)); done <"$TMP/offsets" >"$TMP/calls"
addr2line -f -C -s -e "$PROGRAM_FILE" <"$TMP/calls" | paste - - >"$TMP/names"
paste "$TMP/offsets" "$TMP/names" >"$SITES"

# One line a reply: PHASE ENTRY SITE, where SITE is the program's innermost
# function with its line, and the function that called it.
awk -v sites="$SITES" -v program="/$PROGRAM_NAME+" \
  -v active="$ACTIVE_NS" -v help="$HELP_NS" -v leave="$EXIT_NS" '
  function short(name) {
    gsub(/\(anonymous namespace\)::/, "", name)
    sub(/\(.*$/, "", name)
    while (gsub(/<[^<>]*>/, "", name) > 0) {}
    sub(/^.* /, "", name)
    sub(/^abc::(x11::)?/, "", name)
    return name
  }
  BEGIN {
    FS = "\t"
    while ((getline line < sites) > 0) {
      split(line, f, "\t")
      name[f[1]] = short(f[2])
      place[f[1]] = f[3]
    }
    FS = " "
  }
  {
    phase = $1 < active ? "1 start-up" : $1 < help ? "2 idle" : $1 < leave ? "3 help" : "4 exit"
    where = "(outside the program)"
    inner = ""
    for (i = 3; i <= NF; i++) {
      at = index($i, program)
      if (at == 0) continue
      offset = substr($i, at + length(program))
      if (inner == "") {
        inner = offset
        where = name[offset] " " place[offset]
      } else if (name[offset] != name[inner]) {
        where = where " <- " name[offset]
        break
      }
    }
    print phase "\t" $2 "\t" where
  }' "$REPLIES" >"$TMP/placed"

for phase in "1 start-up" "2 idle" "3 help" "4 exit"; do
  printf '%s: %d round trips\n' "${phase#* }" "$(grep -c "^$phase"$'\t' "$TMP/placed")"
  grep "^$phase"$'\t' "$TMP/placed" | cut -f 2- | sort | uniq -c | sort -k1,1nr -k2 |
    awk -F'\t' '{ printf "  %-32s %s\n", $1, $2 }'
done
