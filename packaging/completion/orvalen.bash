
# orvalen, the window program: a data file to open.
_orvalen() { _orvalen_complete '' '*.[dD][aA][tT]'; }
complete -F _orvalen orvalen
