#pragma once
// The HTML report and the workbook of orvalen-fit: each run's part taken as the run ends (its figures
// drawn by the plug-in, on the thread that draws), both written whole at the end with the safe writer.
#include <functional>
#include <memory>
#include <string>

#include "cli/FitOptions.h"
#include "cli/PlotLoader.h"
#include "outputs/HtmlReport.h"
#include "outputs/Workbook.h"

namespace orvalen {

class ReportWriters {
 public:
  ReportWriters(const FitCommand& command, PlotLoader& plotter);

  // The run at place `index` of the command line has ended.
  void RunEnded(size_t index, const RunRecord& record);
  // The global fit of the runs, after the `runs` runs.
  void GlobalEnded(const GlobalRecord& global, size_t runs);
  // Rows beyond the runs' (a global fit's) for one table of the workbook.
  void TableRow(RunTableKind kind, size_t index, const RunRecord& row);
  bool TakesTableRows() const { return workbook_ != nullptr; }
  // Writes the page and the workbook; 0, or 1 when one could not be written (said on standard error).
  int Finish();

 private:
  void Fail(const char* option, const std::string& path, const std::string& why);
  // Rows for the workbook; one that cannot be written gives the workbook up.
  void AddRows(const std::function<void(Workbook&)>& add);

  const FitCommand& command_;
  PlotLoader& plotter_;
  std::unique_ptr<HtmlReport> html_;
  std::unique_ptr<Workbook> workbook_;
  int status_ = 0;
  std::string figuresFailure_;  // why the last figures could not be drawn
};

}  // namespace orvalen
