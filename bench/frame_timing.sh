#!/usr/bin/env bash
# When the real program presents its frames on a real X server (Xvfb,
# 24-bit, with openbox): 300 intervals between presented frames, as a
# histogram, with their minimum and mean.
#
#   bench/frame_timing.sh BUILD_DIR [INTERVALS]
#
# Runs abc-timing (built beside abc from bench/abc_timing.cpp): the program
# itself, on the desktop backend, with a frame hook that notes the monotonic
# time after each present; it ends itself with SIGTERM after INTERVALS + 1
# frames. Goals: no interval under 100 ms, mean within 2 ms of 100 ms; exits
# 1 when either is missed.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/desktop/lib.sh
source "$HERE/../tests/desktop/lib.sh"

BUILD_DIR=${1:?usage: frame_timing.sh BUILD_DIR [INTERVALS]}
INTERVALS=${2:-300}
TIMING=$(find_program abc-timing) || exit 2

DEPTH=24
# Twice the run's own length, for a loaded machine.
DEADLINE_SECONDS=$((INTERVALS / 5 + 10))

desktop_start "$DEPTH" || exit 2
timeout "$DEADLINE_SECONDS" "$TIMING" "$INTERVALS"
status=$?
if ((status == 124)); then echo "frame_timing: no result within $DEADLINE_SECONDS s" >&2; fi
exit "$status"
