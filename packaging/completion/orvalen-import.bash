
# orvalen-import: tables of titrations, .csv, .tsv and .txt in any letter case.
_orvalen_import_words() {
  case $1 in
    --unit) printf '%s\n' M mM uM nM pM mol/L ;;
  esac
}
_orvalen_import() { _orvalen_complete _orvalen_import_words '*.[cC][sS][vV]' '*.[tT][sS][vV]' '*.[tT][xX][tT]'; }
complete -F _orvalen_import orvalen-import
