#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps README.md and docs/*.md true to the tree:
#   docs_test.sh length SOURCE       the README holds at most 300 lines
#   docs_test.sh links SOURCE        every relative link names a file or
#                                    folder of the tree, and every #anchor
#                                    into a Markdown file one of its headings
#   docs_test.sh ci-command SOURCE   the README's build-and-test command is
#                                    the one .ci/run runs, each step word
#                                    for word up to the options CI adds
#   docs_test.sh round SOURCE BUILD  the README's event file and console
#                                    transcripts, run with BUILD's programs
#                                    on the path in a fresh folder, print
#                                    what the README shows
# Prints what is wrong and exits 1.
set -euo pipefail
mode=$1
source=$(cd "$2" && pwd)
readme=$source/README.md
status=0
fail() {
  echo "$*"
  status=1
}

# The anchors a Markdown file's headings give, one a line, as the forges
# make them: lower case, blanks to '-', punctuation but '-' and '_' dropped.
anchors() {
  sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

case $mode in
length)
  lines=$(wc -l <"$readme")
  [ "$lines" -le 300 ] || fail "README.md has $lines lines; the operator's page holds at most 300"
  ;;

links)
  for file in "$readme" "$source"/docs/*.md; do
    [ -f "$file" ] || continue
    name=${file#"$source"/}
    # Each inline link's target, outside code spans.
    while IFS= read -r target; do
      case $target in
      http://* | https://* | mailto:*) continue ;;
      esac
      path=${target%%#*}
      anchor=
      [ "$path" = "$target" ] || anchor=${target#*#}
      if [ -z "$path" ]; then
        resolved=$file
      else
        resolved=$(dirname "$file")/$path
        [ -e "$resolved" ] || { fail "$name links to $target, which is not in the tree"; continue; }
      fi
      if [ -n "$anchor" ] && [ -f "$resolved" ] && [[ $resolved == *.md ]]; then
        anchors "$resolved" | grep -qxF -- "$anchor" || fail "$name links to $target, a heading that $path does not have"
      fi
    done < <(sed 's/`[^`]*`//g' "$file" | grep -oE '\]\([^) ]+\)' | sed 's/^](//; s/)$//')
  done
  ;;

ci-command)
  command=$(sed -n 's/^ *\(cmake -S \. -B build && .*ctest .*\)$/\1/p' "$readme")
  [ "$(printf '%s\n' "$command" | grep -c .)" = 1 ] || fail "README.md shows no single build-and-test command: '$command'"
  # CI may add options (warnings as errors, jobs, time limits) at the end of
  # each step, and break the line after an "&&"; the steps and their words
  # up to there are the README's.
  IFS=$'\n' read -r -d '' -a wanted < <(printf '%s\n' "${command// && /$'\n'}") || true
  found=no
  while IFS= read -r line; do
    IFS=$'\n' read -r -d '' -a steps < <(printf '%s\n' "${line// && /$'\n'}") || true
    [ "${#steps[@]}" = "${#wanted[@]}" ] || continue
    found=yes
    for i in "${!wanted[@]}"; do
      [ "${steps[i]}" = "${wanted[i]}" ] || [[ ${steps[i]} == "${wanted[i]} "* ]] || { found=no; break; }
    done
    [ "$found" = no ] || break
  done < <(sed -e ':joined' -e '/&&$/{N;s/&&\n */\&\& /;b joined' -e '}' "$source/.ci/run" | sed 's/^ *//')
  [ "$found" = yes ] || fail ".ci/run does not run the README's command (options may be added to each step): $command"
  ;;

round)
  build=$(cd "$3" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The README's event file (the first ```cfg block) is the qarl.cfg that
  # its transcripts (the ```console blocks) run on, one after the other in
  # the same folder.
  awk '/^```cfg$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$readme" >"$work/qarl.cfg"
  [ -s "$work/qarl.cfg" ] || fail "README.md shows no event file in a \`\`\`cfg block"
  mkdir "$work/transcripts"
  awk -v folder="$work/transcripts" '
    /^```console$/ { count++; file = folder "/" count; inside = 1; printf "" > file; next }
    inside && /^```$/ { inside = 0; close(file); next }
    inside { print > file }' "$readme"
  for transcript in "$work"/transcripts/*; do
    [ -f "$transcript" ] || { fail "README.md shows no console transcript"; break; }
    # A script that prints each "$ " line as the prompt shows it and runs
    # it, the status of one command reaching the next ("echo $?").
    {
      echo 'last=0'
      while IFS= read -r line; do
        [[ $line == '$ '* ]] || continue
        printf 'printf "%%s\\n" %q\n(exit $last)\n%s\nlast=$?\n' "$line" "${line#'$ '}"
      done <"$transcript"
    } >"$work/script"
    (cd "$work" && PATH=$build:$PATH bash "$work/script" >"$work/actual" 2>&1) || true
    # Line for line, where a line "..." in the transcript stands for any
    # lines up to the one after it.
    if ! awk 'NR == FNR { want[++wanted] = $0; next } { got[++lines] = $0 }
      END {
        j = 1
        for (i = 1; i <= wanted; i++) {
          if (want[i] == "...") {
            if (i == wanted) exit 0
            while (j <= lines && got[j] != want[i + 1]) j++
            continue
          }
          if (j > lines || got[j] != want[i]) exit 1
          j++
        }
        exit j <= lines
      }' "$transcript" "$work/actual"; then
      fail "README.md's console transcript $(basename "$transcript") is not what the programs print:"
      diff "$transcript" "$work/actual" || true
    fi
  done
  ;;

*)
  echo "docs_test.sh: no mode $mode" >&2
  exit 2
  ;;
esac
exit $status
