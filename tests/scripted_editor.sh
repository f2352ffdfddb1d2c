#!/bin/sh
# SPDX-License-Identifier: MIT
# A stand-in for the user's editor, driven by the files in the folder
# $TARQUEL_EDIT_SCRIPT. On its Nth call it records its arguments in N.args
# (one a line), what the file it is given holds in N.given and the mode of
# that file's folder in N.folder; then it runs N.sh if there is one (the file
# is $file), writes N.text over the file if there is one, and exits with the
# status in N.status, or 0.
set -eu
script=${TARQUEL_EDIT_SCRIPT:?}
# The count is replaced whole, by a rename, so that an editor that runs
# while another (left by a program ended by a signal) counts never reads a
# count half written; the N.sh of a call keeps to names of its own.
n=0
if [ -f "$script/calls" ]; then read -r n <"$script/calls"; fi
n=$((n + 1))
echo "$n" >"$script/calls.$$"
mv -f "$script/calls.$$" "$script/calls"
for file; do :; done
printf '%s\n' "$@" >"$script/$n.args"
cat "$file" >"$script/$n.given"
stat -c %a "$(dirname "$file")" >"$script/$n.folder"
if [ -f "$script/$n.sh" ]; then . "$script/$n.sh"; fi
if [ -f "$script/$n.text" ]; then cat "$script/$n.text" >"$file"; fi
exit "$(cat "$script/$n.status" 2>/dev/null || echo 0)"
