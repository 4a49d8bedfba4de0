#pragma once
// The command line of orvalen-fit: its options with their types, ranges and defaults, and every check
// that makes a command bad usage (exit 2) before any run.
#include <array>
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
  // The outputs for other programs; empty when not asked for, "-" for standard output (all but --plot).
  std::string json, jsonLines, summary, results, candidates, replicates, curves, plot;
  ReportCommand report;  // --report-html and --xlsx
  bool quiet = false;   // no progress line, no line per file of a batch
  bool strict = false;  // a run that finished with warnings or failed methods exits 3
  bool resume = false;       // --resume: skip a data file whose committed stamp matches
  bool keepFolders = false;  // --keep-folders: each run's files under outputDir in its data folder's mirror
  std::optional<GlobalRequest> global;  // --global: the fit of every file's titration together
  std::optional<SignalCommand> signal;  // --signal: the fit of a table's signal, instead of data files
  const models::BindingModel* model = nullptr;  // --model, for --global and --signal

  // Each output for other programs with its option, in the order of the help.
  std::array<std::pair<const char*, const std::string*>, 8> Outputs() const {
    return {{{"--json", &json},
             {"--json-lines", &jsonLines},
             {"--summary", &summary},
             {"--results", &results},
             {"--candidates", &candidates},
             {"--replicates", &replicates},
             {"--curves", &curves},
             {"--plot", &plot}}};
  }
  bool ReadsResults() const {
    bool any = global.has_value() || report.Asked();
    for (const auto& [option, path] : Outputs()) any = any || !path->empty();
    return any;
  }
  // The messages go to standard error when an output takes standard output.
  bool OutputOnStandardOutput() const {
    for (const auto& [option, path] : Outputs())
      if (*path == "-") return true;
    return false;
  }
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

}  // namespace orvalen
