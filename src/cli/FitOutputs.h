#pragma once
// What orvalen-fit writes besides each run's own files: the CSV tables, made as the runs end, in input
// order, and written whole or not at all at the end (see platform/OutputFile.h); the JSON Lines, a line
// added to the file after each run's commit (see platform/LineStream.h); the figures of each run as it
// ends; the JSON document of every run at the end. An interrupted batch still writes its tables, lines
// and document, with the runs that finished. An output that fails is said on standard error and makes the
// exit status 1.
#include <memory>
#include <string>
#include <vector>

#include "cli/FitOptions.h"
#include "cli/PlotLoader.h"
#include "cli/ReportWriters.h"
#include "service/Batch.h"

namespace orvalen {

class FitOutputs {
 public:
  explicit FitOutputs(const FitCommand& command);
  ~FitOutputs();
  FitOutputs(const FitOutputs&) = delete;
  FitOutputs& operator=(const FitOutputs&) = delete;

  // The run at place `index` of the command line has ended: its rows, its line and its figures. On the
  // thread that draws (the main thread).
  void RunEnded(size_t index, const RunRecord& record);
  // The run at place `index` was stopped by an interrupt: it has no rows and no line, and the later runs'
  // are written without waiting for it.
  void RunSkipped(size_t index);
  // The global fit of the runs `records` has been made: its row of --results after the runs', each
  // titration's curve in --curves, its figure.
  void GlobalEnded(const GlobalRecord& global, const std::vector<RunRecord>& records);
  // Writes the JSON document of every run (and of the global fit, when one was made) and finishes the
  // streamed files; the exit status of the outputs (0, or 1 when one could not be written).
  int Finish(const std::vector<RunRecord>& records, const GlobalRecord* global = nullptr);
  // Whether the JSON document or the global fit needs every run's results kept until the end.
  bool KeepsRecords() const { return !command_.json.empty() || command_.global.has_value(); }

 private:
  struct Stream;
  void Fail(const std::string& option, const std::string& path, const std::string& why);
  Stream* StreamOf(const std::string& option) const;
  // The overlay of every titration with its curve under the global fit, to GlobalPlotPath.
  void GlobalFigure(const fit::GlobalFit& fit, const std::vector<RunRecord>& records);

  const FitCommand& command_;
  std::vector<std::unique_ptr<Stream>> streams_;
  PlotLoader plotter_;
  ReportWriters reports_;  // --report-html and --xlsx
  int status_ = 0;
};

}  // namespace orvalen
