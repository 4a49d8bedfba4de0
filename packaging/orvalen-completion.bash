# Bash completion of orvalen-fit, orvalen-dump and orvalen-import. The options are read from the program's own --help,
# so they never fall out of step with it.
_orvalen_options() {
  "$1" --help 2>/dev/null | grep -o -- '--[a-z][a-z0-9-]*' | sort -u
}

_orvalen_fit() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case "$prev" in
    --json|--summary|--plot|--results|--candidates|--replicates|--curves|--json-lines|--signal|--report-html|--xlsx)
      COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --output-dir)
      COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --error-model)
      COMPREPLY=($(compgen -W "both bound mass-balance" -- "$cur")); return ;;
    --model)
      COMPREPLY=($(compgen -W "noncooperative cooperative" -- "$cur")); return ;;
    --share)
      COMPREPLY=($(compgen -W "all n K omega n,K n,omega K,omega" -- "$cur")); return ;;
    --unit)
      COMPREPLY=($(compgen -W "M mM uM nM" -- "$cur")); return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(_orvalen_options "${COMP_WORDS[0]}")" -- "$cur"))
  else
    # Data files end in .dat in any letter case; folders lead to them.
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"; compgen -f -X '!*.[dD][aA][tT]' -- "$cur"))
  fi
}

_orvalen_dump() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(_orvalen_options "${COMP_WORDS[0]}")" -- "$cur"))
  else
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"; compgen -f -X '!*.@([Dd][Xx][Yy]|[Mm][1-5]|[Mm]5[bB]|[Mm][1-4][iI])' -- "$cur"))
  fi
}

_orvalen_import() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case "$prev" in
    --output-dir)
      COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --lattice-unit)
      COMPREPLY=($(compgen -W "bp nt" -- "$cur")); return ;;
    --unit)
      COMPREPLY=($(compgen -W "M mM uM nM pM mol/L" -- "$cur")); return ;;
    --bound|--free|--dna|--titration)
      return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(_orvalen_options "${COMP_WORDS[0]}")" -- "$cur"))
  else
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"; compgen -f -X '!*.@([Cc][Ss][Vv]|[Tt][Ss][Vv]|[Tt][Xx][Tt])' -- "$cur"))
  fi
}

complete -o filenames -F _orvalen_fit orvalen-fit
complete -o filenames -F _orvalen_dump orvalen-dump
complete -o filenames -F _orvalen_import orvalen-import
