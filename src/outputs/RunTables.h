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

#include "service/Batch.h"
#include "outputs/InputOrder.h"

namespace orvalen {

// The status words of the tables, one fixed list. A run is finished, refused (the grid, before set-up),
// setup failed, abandoned (an error stopped it) or unreadable (its files could not be read back); an
// analysis of a finished run succeeded, failed (it ran and found no result) or was not run; an analysis
// of a run that did not finish carries the run's word.
extern const char* const kStatusWords[8];

// What one analysis of one run gave, as the tables show it. An absent value is an empty cell.
struct AnalysisResult {
  int method = 0;        // 1 to 5
  std::string status;    // a word of kStatusWords
  std::string message;   // the method's failure message, or the run's last message when it did not finish
  std::string errorMeasure;  // "ECM", "EAM", or empty (Method 5)
  // Methods 1 to 4: the best candidate (the first of the ranking) with its K-inf and K-sup as the K
  // interval; n-low and n-high, K-low and K-high of Methods 1 and 4 are the ranges over every accepted
  // candidate. Method 5: the bootstrap means, standard errors and intervals.
  std::optional<Extended> n, nLow, nHigh, nSE, K, KLow, KHigh, KSE, KRangeLow, KRangeHigh, error, R2;
  std::optional<Extended> points;    // the data used by the best candidate, u + 1
  std::optional<size_t> accepted;    // accepted candidates (Methods 1 to 4) or replicates (Method 5)
};
// `method` 1 to 5, or 6 for the direct fit (its profile intervals; an end the data do not bound is an
// empty cell, and the message says so; its error measure is the residual standard deviation "SD").
AnalysisResult AnalysisOf(const RunRecord& run, int method);
// The analyses the tables show, numbered from 1: Methods 1 to 5, then the direct fit.
constexpr int kTableMethods = 5;
constexpr int kTableAnalyses = 6;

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

// The points of the isotherm that the curves table gives for each fit.
constexpr int kCurveIntervals = 200;

// A field quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);
// A table line of the fields, with its line end.
std::string CsvRow(const std::vector<std::string>& fields);
// An extended value as a cell: 21 significant digits; empty for a NaN or an infinity.
std::string CsvNumber(Extended x);

}  // namespace orvalen
