#pragma once
// The tables of runs as one workbook for spreadsheet users (.xlsx): a sheet per table, its header row
// first, each cell a number where the table writes a number and text otherwise. The tables are the very
// ones of the CSV files (outputs/RunTables.h), so their columns are the same; numbers are the spreadsheet's
// doubles (about 16 digits), where the CSV keeps 21. A table longer than a sheet's rows continues on a
// sheet of its own ("results (2)", added at the end of the workbook), which the last row of the full
// sheet names. Rows go to the library's temporary files as the runs end, so memory holds no table.
#include <cstddef>
#include <functional>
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
  // Throws FileError when the workbook cannot be begun.
  explicit Workbook(size_t rowLimit = kSheetRowLimit);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // The run at place `index` of the input has ended: its rows of every table, in input order.
  void Add(size_t index, const RunRecord& run);
  // Rows of one table only (a global fit's, after the runs'), at place `index` as Add takes it.
  void AddTo(RunTableKind kind, size_t index, const RunRecord& run);
  // Ends the workbook and gives its file a piece at a time to `emit`; once. Throws FileError when it
  // cannot be made.
  void Finish(const std::function<void(const std::string&)>& emit);
  // The same as one text.
  std::string Finish();

 private:
  struct Book;
  struct Sheet;
  std::unique_ptr<Book> book_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
};

// The lines of a table as their fields: the inverse of CsvRow for one whole line or more.
std::vector<std::vector<std::string>> CsvLines(const std::string& text);

}  // namespace orvalen
