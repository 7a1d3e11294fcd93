# bash completion for linesieve-cli: its options, and file names for the
# operands and for the options that take a path.

# The names that start with $1, one a line and each kept whole: a name may
# hold blanks or wildcard characters, which a word list would split or expand.
_linesieve_cli_files() {
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_linesieve_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local option=
  # bash splits "--keep=PATH" at "=" into "--keep" "=" "PATH".
  if [[ $cur == = ]]; then
    option=$prev cur=
  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  else
    option=$prev
  fi
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _linesieve_cli_files "$cur"
      return
    fi
  done
  case $option in
    -e | --fragment)
      COMPREPLY=()
      return
      ;;
    -f | --fragment-file | --keep | --removed)
      _linesieve_cli_files "$cur"
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-c -e -f -h --count --fragment= --fragment-file= --help
      --keep= --progress --removed= --summary --version' -- "$cur"))
    # An option that takes its value after "=" goes on without a space.
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then compopt -o nospace; fi
    return
  fi
  _linesieve_cli_files "$cur"
}
complete -o filenames -F _linesieve_cli linesieve-cli
