#pragma once
// Tables of many runs for other programs (pandas, R, a spreadsheet): one header line, then rows of one
// width, LF line ends, a field quoted only when it holds a comma, a quote or a line end, and extended
// values with 21 significant digits (which read back as the same 80-bit value; an empty cell where there
// is no value). Each table grows one run at a time, so a batch can write it as its runs end.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "results/RunRecord.h"
#include "outputs/InputOrder.h"

namespace orvalen {

// The status words and the run's own word are those of the summaries (results/Summary.h).

// A column of a table: its header and its cell in a row.
template <class Row>
struct Column {
  std::string name;
  std::function<std::string(const Row&)> cell;
};

// A table of runs: its header line, then the rows of each run as it comes.
class RunTable {
 public:
  virtual ~RunTable() = default;
  virtual std::string Header() const = 0;
  virtual std::string Rows(const RunRecord& run) const = 0;
  // The whole table of the runs, in the order given.
  std::string Of(const std::vector<RunRecord>& runs) const;
};

enum class RunTableKind {
  Summary,     // one row per data file: the best n and K of each method, then each analysis' details
  Results,     // one row per data file and analysis
  Candidates,  // one row per ranked candidate of Methods 1 to 4, best first
  Replicates,  // one row per bootstrap replicate
  Curves,      // the fitted isotherm of each analysis, and each point's residuals from it
};
std::unique_ptr<RunTable> MakeRunTable(RunTableKind kind);

// A table written as the runs of a batch end: the header at once, then each run's rows in input order.
class RunTableWriter {
 public:
  // `emit` writes a piece of the table; it throws (FileError) when it cannot.
  RunTableWriter(RunTableKind kind, std::function<void(const std::string&)> emit)
      : table_(MakeRunTable(kind)), rows_(std::move(emit)) {
    rows_.Add(0, table_->Header());
  }
  // The run at place `index` of the input (from 0) has ended. A second call for an index is ignored.
  void Add(size_t index, const RunRecord& run) {
    if (index + 1 >= rows_.Written()) rows_.Add(index + 1, table_->Rows(run));
  }
  // The run at place `index` has no rows: the later runs' are written without waiting for it.
  void Skip(size_t index) { rows_.Add(index + 1, std::string()); }

 private:
  std::unique_ptr<RunTable> table_;
  InInputOrder rows_;  // place 0 is the header
};

// Each table of the runs in one call.
std::string SummaryCsv(const std::vector<RunRecord>& runs);
std::string ResultsCsv(const std::vector<RunRecord>& runs);
std::string CandidatesCsv(const std::vector<RunRecord>& runs);
std::string ReplicatesCsv(const std::vector<RunRecord>& runs);
std::string CurvesCsv(const std::vector<RunRecord>& runs);

// A field quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);
// A table line of the fields, with its line end.
std::string CsvRow(const std::vector<std::string>& fields);

}  // namespace orvalen
