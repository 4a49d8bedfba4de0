#pragma once
// Tables of comma-separated values: the records of one binary file of a run as one table with its field
// names. Extended values are written with 21 significant digits, which read back as the same 80-bit
// value. The tables of many runs (the summary and the long forms) are in outputs/RunTables.h.
#include <string>
#include <vector>

#include "outputs/RunTables.h"

namespace orvalen {

// The records of a .DXY, .M1 to .M4, .M1I to .M4I, .M5b or .M5 file (its extension in any letter case) as
// one table of one width: a header line, then one row per pair (.DXY: pair, nu, nu/L), candidate (.M1 to
// .M4: its number, its fields, and the trailer's n-low to K-high repeated on every row where the method
// keeps them), rank (rank, candidate), replicate (replicate, n, K, R2) or quantity of the bootstrap
// summary (.M5: quantity, replicates, mean, SE, Z-score, lower limit, upper limit). Record 0's count is
// the number of rows. Throws FileError for a file that cannot be read, does not hold what record 0
// announces, or has another extension.
std::string ResultFileCsv(const std::string& path);

// The extension of a path after its last dot, in capitals ("" when it has none).
std::string UpperExtension(const std::string& path);
// True for the extension of a ranking index file (M1I to M4I), whose records are 16-bit words.
bool IsRankingExtension(const std::string& ext);

}  // namespace orvalen
