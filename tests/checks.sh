# shellcheck shell=bash
# The checks' one vocabulary, for every test script (the desktop tests get it
# through desktop/lib.sh). Source from bash.
#
#   check WHAT CMD [ARGS...]    runs CMD and counts and prints one check
#   succeeds CMD [ARGS...]      CMD succeeds; its output is the note when not
#   empty TEXT                  TEXT (a tool's complaints) is empty; else it is the note
#   ran_well STATUS DETAILS     a command run before exited with 0; else the note
#   no_findings CMD [ARGS...]   a validator exits with 0 and reports no E: or W: line
#   skip WHAT [WHY]             a check that cannot be decided here
#   check_summary               prints the counts; fails when a check did
#
# `check` prints "ok" or "FAIL", then $CONTEXT and WHAT, then $NOTE in
# brackets if CMD set it; it returns CMD's verdict. CMD's own output goes
# where the script's goes. With CHECK_SHOWS_LOG set, a failure also shows the
# head of the file named by $LOG. With CHECKS_ARE_NOTES set, the same runs are
# only written down, as "note yes" or "note no", and count neither way: for
# desktops where the program's behaviour is recorded, not required.
PASSED=0
FAILED=0
SKIPPED=0
CONTEXT=""
NOTE=""
CHECKS_ARE_NOTES=""
# How much of a failing command's output a note keeps.
CHECK_NOTE_BYTES=2000
CHECK_LOG_LINES=20

check() {
  local what=$1
  shift
  NOTE=""
  if [[ -n $CHECKS_ARE_NOTES ]]; then
    if "$@"; then
      printf 'note yes %s%s%s\n' "$CONTEXT" "$what" "${NOTE:+ ($NOTE)}"
      return 0
    fi
    printf 'note no  %s%s%s\n' "$CONTEXT" "$what" "${NOTE:+ ($NOTE)}"
    return 1
  fi
  if "$@"; then
    PASSED=$((PASSED + 1))
    printf 'ok   %s%s%s\n' "$CONTEXT" "$what" "${NOTE:+ ($NOTE)}"
    return 0
  fi
  FAILED=$((FAILED + 1))
  printf 'FAIL %s%s%s\n' "$CONTEXT" "$what" "${NOTE:+ ($NOTE)}"
  if [[ -n ${CHECK_SHOWS_LOG:-} && -n ${LOG:-} && -s ${LOG:-} ]]; then
    sed 's/^/     | /' "$LOG" | head -n "$CHECK_LOG_LINES"
  fi
  return 1
}

# For a command whose output only matters when it fails (a validator, an
# install): the output is kept out of the way, and becomes the note.
succeeds() {
  local out
  out=$("$@" 2>&1) && return 0
  NOTE=$(head -c "$CHECK_NOTE_BYTES" <<<"$out")
  return 1
}

empty() {
  [[ -z $1 ]] && return 0
  NOTE=$(head -c "$CHECK_NOTE_BYTES" <<<"$1")
  return 1
}

ran_well() {
  (($1 == 0)) && return 0
  NOTE="exit $1: $(head -c "$CHECK_NOTE_BYTES" <<<"$2")"
  return 1
}

# Infos (I:) and notes (N:) are advice; errors and warnings fail.
no_findings() {
  local out status
  out=$("$@" 2>&1)
  status=$?
  ((status == 0)) && ! grep -qE '^ *[EW]:' <<<"$out" && return 0
  NOTE="exit $status: $(head -c "$CHECK_NOTE_BYTES" <<<"$out")"
  return 1
}

skip() {
  SKIPPED=$((SKIPPED + 1))
  printf 'skip %s%s%s\n' "$CONTEXT" "$1" "${2:+ ($2)}"
}

check_summary() {
  printf '%d passed, %d failed\n' "$PASSED" "$FAILED"
  ((FAILED == 0))
}

# The version the project states in its top-level CMakeLists.txt.
project_version() {
  sed -nE 's/^project\(abc VERSION ([0-9.]+) .*/\1/p' "$1/CMakeLists.txt"
}
