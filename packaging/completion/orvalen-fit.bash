
# orvalen-fit: data files end in .dat in any letter case; folders lead to them.
_orvalen_fit_words() {
  case $1 in
    --share) printf '%s\n' all n K omega n,K n,omega K,omega ;;
  esac
}
_orvalen_fit() { _orvalen_complete _orvalen_fit_words '*.[dD][aA][tT]'; }
complete -F _orvalen_fit orvalen-fit
