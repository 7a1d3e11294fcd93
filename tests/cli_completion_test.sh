#!/usr/bin/env bash
# The bash completion of linesieve-cli, run as bash runs it: for each command
# line (the cursor at its end), the words offered.
set -u
completion=$1
source "$completion"
compopt() { :; }  # outside a real completion it has nothing to change
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" && touch list.txt fragments.txt && mkdir folder
touch 'folder/my file.txt' 'folder/*'

failures=0
# The line as bash splits it ("=" is a word of its own), then what is offered.
check() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _linesieve_cli
  local offered=
  if ((${#COMPREPLY[@]} > 0)); then
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  fi
  if [[ $offered != "$expected" ]]; then
    echo "FAILED: [$line] offered [$offered], expected [$expected]" >&2
    failures=$((failures + 1))
  fi
}

check 'linesieve-cli --su' '--summary '
check 'linesieve-cli --k' '--keep= '
check 'linesieve-cli --fragment' '--fragment-file= --fragment= '
check 'linesieve-cli -' '--count --fragment-file= --fragment= --help --keep= --progress --removed= --summary --version -c -e -f -h '
check 'linesieve-cli x l' 'list.txt '
check 'linesieve-cli x ' 'folder fragments.txt list.txt '
check 'linesieve-cli --keep = f' 'folder fragments.txt '
check 'linesieve-cli --removed =' 'folder fragments.txt list.txt '
check 'linesieve-cli -f ' 'folder fragments.txt list.txt '
# Names offered whole, neither split at a blank nor expanded as a pattern.
check 'linesieve-cli x folder/' 'folder/* folder/my file.txt '
check 'linesieve-cli --keep = folder/m' 'folder/my file.txt '
check 'linesieve-cli -e ' ''
check 'linesieve-cli -- -' ''
exit $((failures > 0))
