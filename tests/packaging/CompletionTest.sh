#!/usr/bin/env bash
# The bash completion of every program, driven as bash drives it (COMP_WORDS, COMP_CWORD) in a folder
# whose names hold spaces, with extglob off: each case's COMPREPLY must be exactly the names expected.
#   CompletionTest.sh COMPLETIONS_DIR BIN_DIR
set -uo pipefail
completions=$1
PATH=$(cd "$2" && pwd):$PATH
shopt -u extglob
for file in "$completions"/*; do source "$file" || { echo "FAIL: $file does not load" >&2; exit 1; }; done

cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
mkdir 'd d' e
touch 'a b.dat' 'a b.DAT' 'a b.M5b' 'a b.m1i' 'a b.csv' 'a b.OUT' 'd d/t.dat'

failures=0
# complete EXPECTED WORD... : the last word is the one under the cursor; EXPECTED is the sorted replies
# joined by "|".
complete_as() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "$1" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  [ -n "$function" ] || { echo "FAIL: no completion for $1" >&2; failures=$((failures + 1)); return; }
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: ${COMP_WORDS[*]@Q}: got '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

all_a='a b.DAT|a b.M5b|a b.OUT|a b.csv|a b.dat|a b.m1i'
# The files an option writes or reads, whole, whatever their extension.
for option in --summary --plot --json --json-lines --results --candidates --replicates --curves --signal; do
  complete_as "$all_a" orvalen-fit "$option" a
done
complete_as "$all_a" orvalen-fit --summary = a
complete_as 'd d' orvalen-fit --output-dir d
complete_as 'd d|e' orvalen-import --output-dir ''
# Data files, and the folders that lead to them; a name typed with a backslash or a quote.
complete_as 'a b.DAT|a b.dat' orvalen-fit a
complete_as 'a b.DAT|a b.dat' orvalen-fit 'a\ b'
complete_as 'a b.DAT|a b.dat' orvalen-fit "'a b"
complete_as 'a b.DAT|a b.dat|d d|e' orvalen ''
complete_as 'd d/t.dat' orvalen-fit 'd\ d/'
complete_as 'a b.M5b|a b.m1i' orvalen-dump a
complete_as 'a b.csv' orvalen-import a
# Options, and the words an option takes; nothing for a number.
complete_as '--summary' orvalen-fit --summ
complete_as '--csv' orvalen-dump --c
complete_as 'mass-balance' orvalen-fit --error-model m
complete_as 'n,K|n,omega' orvalen-fit --share n,
complete_as 'bp|nt' orvalen-import --lattice-unit ''
complete_as 'mM|mol/L' orvalen-import --unit m
complete_as '' orvalen-fit --seed ''
complete_as '' orvalen-fit --seed 1 --digits ''

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "completion: every case as expected"
