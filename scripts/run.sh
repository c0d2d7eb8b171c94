#!/usr/bin/env bash
# Installs what is missing, builds, and starts the piece on the current display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" run
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target abc >/dev/null
if [[ -z "${DISPLAY:-}" ]]; then
  echo "abc: no display: DISPLAY is not set. Run this from a desktop session (X11)." >&2
  exit 1
fi
exec "$root/build/shell/abc"
