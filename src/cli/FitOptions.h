#pragma once
// The command line of orvalen-fit: its options with their types, ranges and defaults, and every check
// that makes a command bad usage (exit 2) before any run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/ReportOptions.h"
#include "cli/SignalOptions.h"
#include "results/GlobalRecord.h"
#include "service/RunSequence.h"
#include "platform/RunSettings.h"

namespace orvalen {

// One command, checked.
struct FitCommand {
  std::vector<std::string> dataFiles;
  RunSettings settings{};
  RunRequest request;      // every run's request but its files
  unsigned jobs = 1;       // data files run at once
  std::string outputDir;   // the folder of the result files with its trailing "/", or empty: beside the data
  // The outputs for other programs; empty when not asked for, "-" for standard output (--json,
  // --json-lines).
  std::string json, jsonLines, summary, results, candidates, replicates, curves, plot;
  ReportCommand report;  // --report-html and --xlsx
  bool quiet = false;   // no progress line, no line per file of a batch
  bool strict = false;  // a run that finished with warnings or failed methods exits 3
  std::optional<GlobalRequest> global;  // --global: the fit of every file's titration together
  std::optional<SignalCommand> signal;  // --signal: the fit of a table's signal, instead of data files
  const models::BindingModel* model = nullptr;  // --model, for --global and --signal

  bool ReadsResults() const {
    return global || !json.empty() || !jsonLines.empty() || !summary.empty() || !results.empty() || !candidates.empty() ||
           !replicates.empty() || !curves.empty() || !plot.empty() || report.Asked();
  }
  // The messages go to standard error when an output takes standard output.
  bool OutputOnStandardOutput() const { return json == "-" || jsonLines == "-"; }
  // The run files of one data file: its folder or the output folder, and its base name.
  RunFiles FilesOf(const std::string& dataFile) const;
};

// Parses and checks the command line into `command`. Returns -1 when the runs may go ahead, otherwise the
// exit status: 0 after --help or --version, 2 for bad usage (said on standard error, with the nearest
// option when one was mistyped).
int ParseFitCommand(int argc, char** argv, FitCommand& command);

// Where the figures of one data file go: the --plot file itself for a single data file; with several,
// the --plot file's stem, "-", the data file's base name and the --plot file's extension.
std::string PlotPathFor(const std::string& plotPath, const std::string& dataFile, size_t fileCount);

// True when `text` ends with `lowerSuffix` in any letter case.
bool EndsWithInAnyCase(const std::string& text, const std::string& lowerSuffix);

// The known option of orvalen-fit nearest to a mistyped one, or empty when none is near.
std::string NearestOption(const std::string& mistyped, const std::vector<std::string>& known);

}  // namespace orvalen
