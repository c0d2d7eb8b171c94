#!/usr/bin/env bash
# Checks that every shell function under tests/, bench/ and tools/ is
# defined once. A helper
# that two test scripts need lives in a shared library (checks.sh for the
# checks of every script, desktop/lib.sh and desktop/session_lib.sh for the
# desktop tests), so that a fix to it reaches every script; two
# helpers that do different things carry names that say how they differ.
#
#   tests/helpers_defined_once.sh
#
# Prints each name defined more than once, with where, and exits non-zero
# when there is one.
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
definition='^[[:space:]]*(function[[:space:]]+)?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(\)'
# The benchmarks and tools source the tests' libraries too: a name of their
# own that is also a library's would stand in for the library's.
definitions=$(cd "$root" && find tests bench tools -name '*.sh' -print0 | sort -z |
  xargs -0 grep -HnE "$definition" |
  sed -E 's#^(\./)?([^:]*):([0-9]+):[[:space:]]*(function[[:space:]]+)?([A-Za-z_][A-Za-z0-9_]*).*#\5 \2:\3#')
duplicates=$(awk '{ count[$1]++; at[$1] = at[$1] " " $2 }
  END { for (name in count) if (count[name] > 1) print name ":" at[name] }' <<<"$definitions" | sort)
if [[ -n $duplicates ]]; then
  printf 'FAIL defined more than once under tests/, bench/ and tools/:\n'
  printf '     %s\n' "${duplicates//$'\n'/$'\n'     }"
  exit 1
fi
printf 'ok   %d shell functions under tests/, bench/ and tools/, each defined once\n' "$(wc -l <<<"$definitions")"
