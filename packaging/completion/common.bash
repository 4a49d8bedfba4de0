# Bash completion of an Orvalen program: this shared part, then the program's own (packaging/completion/).
# The options, and what each one takes, are read from the program's own --help, so they never fall out of
# step with it. File names are completed whole, spaces and all.

# The word under the cursor as the shell will read it: an opening quote is dropped and a character after
# a backslash stands for itself.
_orvalen_unquote() {
  local word=$1 plain=
  case $word in \"* | \'*) word=${word:1} ;; esac
  while [[ $word == *\\* ]]; do
    plain+=${word%%\\*}
    word=${word#*\\}
    plain+=${word:0:1}
    word=${word:1}
  done
  printf '%s' "$plain$word"
}

# One line per option of the program: its name and what its value is, "file", "dir", "words W1 W2 ...",
# "value" (one to type) or "flag" (none). The value is the first word after the option's names, unless
# two spaces (the description's column) come first; "=default" is not part of it.
_orvalen_option_kinds() {
  "$1" --help 2>/dev/null | awk '
    /^ +-[-A-Za-z]/ {
      sub(/^ +/, "")
      names = $0; sub(/[ =].*/, "", names)
      rest = substr($0, length(names) + 1)
      value = ""
      if (rest ~ /^=/ || rest ~ /^ [^ ]/) { value = substr(rest, 2); sub(/[ =].*/, "", value) }
      kind = "flag"
      if (value ~ /FILE|TABLE/) kind = "file"
      else if (value ~ /DIR/ || names ~ /-dir$/) kind = "dir"
      else if (value != "") {
        kind = "value"
        words = ""
        if (match(value, /\{[^}]*\}/)) list = substr(value, RSTART + 1, RLENGTH - 2)
        else list = value
        n = split(list, parts, /[|,]/)
        for (i = 1; i <= n; i++) if (parts[i] != "" && parts[i] !~ /[A-Z]/) words = words " " parts[i]
        if (words != "") kind = "words" words
      }
      n = split(names, each, ",")
      for (i = 1; i <= n; i++) if (each[i] != "") print each[i], kind
    }'
}

# Fills COMPREPLY for the program of COMP_WORDS[0]: an option's value, an option, or else a folder or a
# file matching one of the patterns given (all files without a pattern). $1 names a function that may
# offer the words of an option itself (it prints them, one a line), or is empty.
_orvalen_complete() {
  local words_of=$1
  shift
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # The shell splits --option=value at the "=".
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  cur=$(_orvalen_unquote "$cur")
  local IFS=$'\n' kind= offered= pattern
  COMPREPLY=()
  if [[ $prev == -* ]]; then
    [ -n "$words_of" ] && offered=$("$words_of" "$prev")
    kind=$(_orvalen_option_kinds "${COMP_WORDS[0]}" | awk -v option="$prev" '$1 == option { $1 = ""; print substr($0, 2); exit }')
    if [ -n "$offered" ]; then
      COMPREPLY=($(compgen -W "$offered" -- "$cur"))
      return
    fi
    case $kind in
      file)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
      dir)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return ;;
      words\ *)
        offered=${kind#words }
        COMPREPLY=($(compgen -W "${offered// /$'\n'}" -- "$cur"))
        return ;;
      value) return ;;
    esac
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_orvalen_option_kinds "${COMP_WORDS[0]}" | cut -d' ' -f1)" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  if [ $# -eq 0 ]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  else
    COMPREPLY=($(compgen -d -- "$cur"; for pattern in "$@"; do compgen -f -X "!$pattern" -- "$cur"; done))
  fi
}
