
# orvalen-dump: the binary files of a run, .DXY, .M1 to .M5, .M5b and .M1I to .M4I in any letter case.
_orvalen_dump() {
  _orvalen_complete '' '*.[dD][xX][yY]' '*.[mM][1-5]' '*.[mM]5[bB]' '*.[mM][1-4][iI]'
}
complete -F _orvalen_dump orvalen-dump
