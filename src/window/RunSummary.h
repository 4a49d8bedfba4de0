#pragma once
// The results of a run as the window's results pane shows them: one plain row
// per analysis and the run's warnings, made from the run's record (what it
// wrote, read back). Free of Qt.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/Batch.h"

namespace orvalen {

struct AnalysisRow {
  std::string label;                                       // "Method 1"
  std::string name;                                        // "Minimum mean square error"
  bool succeeded = false;                                  // false: `status` says why there is no result
  std::string status;                                      // the failure's message, or a short note
  Extended n = 0.0L, K = 0.0L;                             // the best candidate (Method 5: the means)
  std::optional<std::pair<Extended, Extended>> nInterval;  // low, high
  std::optional<std::pair<Extended, Extended>> KInterval;  // low, high
  std::string errorName;                                   // "ECM", "EAM", ... or empty
  std::optional<Extended> error;                           // the best candidate's error measure
  std::optional<Extended> pointsUsed;                      // data points the best fit used
};

struct RunSummary {
  bool finished = false;          // the run reached "Calculations are finished"
  std::string outcome;            // the run's last message, when it did not finish
  std::vector<AnalysisRow> rows;  // one per analysis asked for, in method order
  std::vector<std::string> warnings;
};

// The names of the five methods, as their check boxes give them.
extern const char* const kMethodNames[5];

// The summary of a run. A finished run whose files could not be read back has
// no rows and says why in its warnings.
RunSummary SummariseRun(const RunRecord& record);

}  // namespace orvalen
