#pragma once
// What a run is asked to do and what it left: the request, the run sequence's report, the messages it
// showed, and its results read back with what the analyses beyond the grid methods made of them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyses/engine/FitResult.h"
#include "grid/data/DataSetup.h"
#include "platform/RunProgress.h"
#include "platform/RunSettings.h"
#include "results/Analysis.h"
#include "results/ResultFiles.h"
#include "results/Summary.h"
#include "results/Warnings.h"

namespace orvalen {

class ThreadPool;

// Receives the run's messages, one call per message box, in order. The detail (for a set-up failure:
// which line is wrong and how) is shown apart from the text, never in it.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const std::string& text, const std::string& detail) = 0;
};

struct RunRequest {
  RunFiles files;
  bool dataFileChosen = true;  // false: "Execute" before any file was chosen (files then name ".dat")
  int32_t upperExtreme = 9;                          // as read from its field; the run checks its range
  std::array<bool, 5> methods{true, true, true, true, true};
  std::optional<uint32_t> seed;                      // the bootstrap's starting state; the clock otherwise
  unsigned threads = 0;                              // threads for the methods (0: all of the pool's)
  ThreadPool* pool = nullptr;                        // the threads to compute on; the process's when null
  std::string fits;         // the digits of the fits asked for beyond the grid methods ("6": the direct fit),
                            // made by the service after the methods (service/RunAnalysis.h)
  double fitLevel = 0.95;   // the confidence level of the fits' intervals
  // How the pairs carry their errors, for every fit: relative errors on both concentrations, of equal
  // size, unless the user says otherwise.
  fit::ErrorModel fitErrors{fit::ErrorKind::Both, 1.0};
  RunProgress* progress = nullptr;  // how far the run has come, for a progress line; none when null
  // The unit of the data's concentrations as the user named it ("M", "uM"; results/ConcentrationUnit.h),
  // or empty: the data file names none, and the run only forms ratios of them.
  std::string concentrationUnit;
};

enum class RunOutcome {
  Finished,     // "Calculations are finished" was shown
  Refused,      // the upper extreme or the grid was refused before set-up; nothing was written
  SetupFailed,  // "Error in data file"
  Abandoned,    // an error or an interrupt abandoned the run (its description was shown for an error);
                // nothing of it was committed
};

struct RunReport {
  RunOutcome outcome = RunOutcome::Finished;
  std::array<bool, 5> succeeded{};   // which methods produced results
  std::optional<uint32_t> seedUsed;  // the bootstrap's starting state, when Method 5 ran
  std::optional<DataSet> asRead;     // the data file's values as set-up read them
  int interruptedBy = 0;             // the signal that stopped the run, or 0
};

struct ShownMessage {
  std::string text;
  std::string detail;
};

// A fit beyond the grid methods, as it ran.
struct FitOutcome {
  const AnalysisInfo* info;
  fit::FitResult result;
};

struct RunAnalysis {
  std::vector<FitOutcome> fits;        // the fits asked for, in the registry's order
  std::vector<fit::Warning> warnings;  // every warning of the run, in a fixed order
  // The fit of this analysis, or null when it did not run.
  const fit::FitResult* FitOf(const AnalysisInfo& info) const;
};

// One run and what it left.
struct RunRecord {
  std::string dataFile;
  RunRequest request;
  RunReport report;
  std::vector<ShownMessage> messages;
  std::optional<DataSet> asRead;      // the data file's values as the run's set-up read them
  std::optional<RunResults> results;  // this run's files, read back before they were committed
  std::string readError;              // why the results could not be read back
  RunAnalysis analysis;               // the fits asked for and the run's warnings
  std::vector<AnalysisSummary> summaries;  // one per analysis of the registry, in its order
};

}  // namespace orvalen
