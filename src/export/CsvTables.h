#pragma once
// Tables of comma-separated values: the records of one binary file of a run, with their field names,
// and the summary of many runs, one row per data file. Extended values are written with 21 significant
// digits, which read back as the same 80-bit value.
#include <string>
#include <vector>

#include "export/Batch.h"

namespace orvalen {

// The records of a .DXY, .M1 to .M4, .M1I to .M4I, .M5b or .M5 file (its extension in any letter case) as
// blocks separated by an empty line, each block a header line and its rows: the count of record 0, then
// one row per candidate, pair or replicate, then the trailer when the file has one. Throws FileError for
// a file that cannot be read, does not hold what record 0 announces, or has another extension.
std::string ResultFileCsv(const std::string& path);

// One row per run: the data file, the outcome and the message that ended a run that did not finish, and
// per method its status (succeeded, its failure message, or not run) with the best n and K (Methods 1 to
// 4: the first candidate of the ranking; Method 5: the bootstrap means), then the bootstrap's seed.
std::string SummaryCsv(const std::vector<RunRecord>& runs);

// The extension of a path after its last dot, in capitals ("" when it has none).
std::string UpperExtension(const std::string& path);
// True for the extension of a ranking index file (M1I to M4I), whose records are 16-bit words.
bool IsRankingExtension(const std::string& ext);

// A field quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

}  // namespace orvalen
