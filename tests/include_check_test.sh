#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# include_check_test.sh CHECK: runs the include check CHECK over small git
# trees of its own and compares what it says: an include against the arrows
# is named, and so is each pair of folders that include each other.
set -uo pipefail
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME FILE INCLUDE...: a git tree NAME whose FILE includes INCLUDE.
tree() {
  local top=$work/$1 file=$2
  shift 2
  mkdir -p "$top/$(dirname "$file")"
  git -C "$top" init -q 2>/dev/null || git init -q "$top"
  for include in "$@"; do echo "#include \"$include\""; done >"$top/$file"
  git -C "$top" add "$file"
}

# expect NAME STATUS TEXT: the check over tree NAME exits STATUS and says
# exactly TEXT on its error output.
expect() {
  local said status
  said=$(bash "$check" "$work/$1" 2>&1 >/dev/null)
  status=$?
  if [[ $status != "$2" || $said != "$3" ]]; then
    printf 'tree %s: status %s, said:\n%s\nexpected status %s, saying:\n%s\n' "$1" "$status" "$said" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# One way: the program over the routines over the stops.
tree down app/run.cpp schedule/event_reader.h schedule/fatal.h
tree down schedule/event_reader.cpp schedule/fatal.h text/words.h
expect down 0 ""

# The routines calling a stop kept in the program's folder.
tree back app/run.cpp schedule/event_reader.h
tree back schedule/event_reader.cpp app/fatal.h
expect back 1 'schedule/event_reader.cpp includes "app/fatal.h", which its folder may not use
app/ and schedule/ include each other'

exit $((failures > 0))
