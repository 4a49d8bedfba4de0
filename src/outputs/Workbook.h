#pragma once
// The tables of runs as one workbook for spreadsheet users (.xlsx): a sheet per table, its header row
// first, each cell a number where the table writes a number and text otherwise. The tables are the very
// ones of the CSV files (outputs/RunTables.h), so their columns are the same; numbers are the spreadsheet's
// doubles (about 16 digits), where the CSV keeps 21. A table longer than a sheet's rows continues on a
// sheet of its own ("results (2)"), which the last row of the full sheet names.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outputs/RunTables.h"

namespace orvalen {

// The rows a sheet of a workbook holds, its header row included.
inline constexpr size_t kSheetRowLimit = 1048576;

class Workbook {
 public:
  // `rowLimit`: the rows of a sheet, at least 3 (a header, a row, the row that names the next sheet).
  explicit Workbook(size_t rowLimit = kSheetRowLimit);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // The run at place `index` of the input has ended: its rows of every table, in input order.
  void Add(size_t index, const RunRecord& run);
  // Rows of one table only (a global fit's, after the runs'), at place `index` as Add takes it.
  void AddTo(RunTableKind kind, size_t index, const RunRecord& run);
  // The workbook's file. Throws FileError when it cannot be made.
  std::string Bytes() const;

 private:
  struct Sheet;
  size_t rowLimit_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
};

// A line of a table as its fields: the inverse of CsvRow for one whole line or more ("a,\"b,c\"\n").
std::vector<std::vector<std::string>> CsvLines(const std::string& text);

}  // namespace orvalen
