#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# completion_test.sh FOLDER: drives the bash completion that FOLDER (a
# completions folder, such as share/bash-completion/completions) holds for
# tarquel, tarquel-show, tarquel-check and tarquel-edit, one file per program, through
# bash-completion's own loader and helpers, in a fresh folder of event and
# schedule files, and compares what each command line completes to. Exits 77
# (a skip for ctest) without bash-completion.
set -uo pipefail
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "bash-completion is not installed: nothing to test"; exit 77; }
# shellcheck source=/dev/null
source "$helpers"
folder=$(cd "$1" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch NIGHTLY.cfg NOON.cfg qarl.cfg Mixed.cfg qarl.scd NIGHTLY.scd notes.txt -- -x.cfg
mkdir SUB lower
touch SUB/NIGHT.cfg SUB/night.cfg SUB/NIGHT.scd

failures=0

# complete LINE: what the completion registered for LINE's command offers
# for its last word (empty when LINE ends in a blank), sorted, one line.
complete_line() {
  local line=$1 registered function
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  registered=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null) || { echo "no completion for ${COMP_WORDS[0]}"; return; }
  function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registered")
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ' -
}

expect() {
  local line=$1 expected=$2 got
  got=$(complete_line "$line")
  if [ "$got" != "$expected" ]; then
    echo "'$line' completes to '$got', not '$expected'"
    failures=$((failures + 1))
  fi
}

# load PROGRAM: forgets every completion function, then has bash-completion's
# own loader find and load the file of PROGRAM alone in FOLDER (the user's
# folder of completions, looked in first), as when PROGRAM is first
# completed.
BASH_COMPLETION_USER_DIR=$(dirname "$folder")
load() {
  unset -f _tarquel _tarquel_show _tarquel_check _tarquel_edit _tarquel_prefixes
  complete -r tarquel tarquel-show tarquel-check tarquel-edit 2>/dev/null
  __load_completion "$1" || { echo "bash-completion finds no completion for $1 in $folder"; failures=$((failures + 1)); }
  complete -p "$1" >/dev/null 2>&1 || { echo "$folder/$1 sets no completion for $1"; failures=$((failures + 1)); }
}

# tarquel: every argument is -ePREFIX, and the prefix is upper-cased, so the
# prefixes of .cfg files and folders whose names hold no a to z are offered,
# in the case typed.
load tarquel
expect 'tarquel ' '-e'
expect 'tarquel -e' '-enightly -enoon -esub/'
expect 'tarquel -en' '-enightly -enoon'
expect 'tarquel -eni' '-enightly'
expect 'tarquel -eNI' '-eNIGHTLY'
expect 'tarquel -Eno' '-Enoon'
expect 'tarquel -esub/' '-esub/night'
expect 'tarquel -eSUB/N' '-eSUB/NIGHT'
expect 'tarquel -eq' ''
expect 'tarquel -emi' ''
expect 'tarquel -enightly -en' '-enightly -enoon'
# tarquel-show: schedules (and folders), and its options.
load tarquel-show
expect 'tarquel-show ' 'NIGHTLY.scd SUB lower qarl.scd'
expect 'tarquel-show SUB/' 'SUB/NIGHT.scd'
expect 'tarquel-show --' '--events --format= --help --sorted --version'
expect 'tarquel-show --format=' 'events json sorted table'
expect 'tarquel-show --events ' 'NIGHTLY.scd SUB lower qarl.scd'
# tarquel-check: event files (and folders), -ePREFIX as for tarquel, and its
# options; after -- a word that starts with - is a file.
load tarquel-check
expect 'tarquel-check ' '-x.cfg Mixed.cfg NIGHTLY.cfg NOON.cfg SUB lower qarl.cfg'
expect 'tarquel-check N' 'NIGHTLY.cfg NOON.cfg'
expect 'tarquel-check --' '-- --color= --diff --fix --format= --help --quiet --version'
expect 'tarquel-check -' '-- --color= --diff --fix --format= --help --quiet --version -e -q'
expect 'tarquel-check --format=s' 'sarif'
expect 'tarquel-check --color=' 'always auto never'
expect 'tarquel-check -en' '-enightly -enoon'
expect 'tarquel-check --fix N' 'NIGHTLY.cfg NOON.cfg'
expect 'tarquel-check a.cfg -eSUB/' '-eSUB/NIGHT'
expect 'tarquel-check a.cfg -- -' '-x.cfg'
# tarquel-edit: one event file, named or by -ePREFIX, and its options.
load tarquel-edit
expect 'tarquel-edit ' '-x.cfg Mixed.cfg NIGHTLY.cfg NOON.cfg SUB lower qarl.cfg'
expect 'tarquel-edit -' '-- --color= --help --no-compile --version -e -n'
expect 'tarquel-edit --color=n' 'never'
expect 'tarquel-edit -n -eN' '-eNIGHTLY -eNOON'
expect 'tarquel-edit -- -' '-x.cfg'

if [ "$failures" -ne 0 ]; then
  echo "$failures completions differ"
  exit 1
fi
echo "every completion as expected"
