#pragma once
// One run, as "Execute" does it: set-up, then each selected method in the order 1 to 5, then the closing
// message. The window program and orvalen-fit both call it; it talks to the user only through a sink.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/DataSetup.h"
#include "platform/RunProgress.h"
#include "platform/RunSettings.h"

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
  int32_t upperExtreme = 9;                          // as read from its field; the run checks its range
  std::array<bool, 5> methods{true, true, true, true, true};
  std::optional<uint32_t> seed;                      // the bootstrap's starting state; the clock otherwise
  unsigned threads = 0;                              // threads for the methods (0: all of the pool's)
  ThreadPool* pool = nullptr;                        // the threads to compute on; the process's when null
  bool directFit = false;      // the sixth analysis, the direct fit of the isotherm (made by the front ends'
                               // runs, see export/RunAnalysis.h), written to <base>.FIT
  double directLevel = 0.95;   // the confidence level of the direct fit's intervals
  RunProgress* progress = nullptr;  // how far the run has come, for a progress line; none when null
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

// The texts of the run's messages.
extern const char* const kFinishedMessage;        // "Calculations are finished"
extern const char* const kDataFileErrorMessage;   // "Error in data file"
extern const char* const kOverflowMessage;        // "Error: the number of data overflows limit"
extern const char* const kMethodFailureMessages[5];
extern const char* const kBusyMessage;            // "Another run is writing the results of this data file"
// The detail of a run abandoned before its commit: its files were discarded and the earlier ones stand.
extern const char* const kEarlierResultsKeptDetail;

// How long a run waits for another run on the same data file to finish.
constexpr int kLockWaitMilliseconds = 10000;

// Checks the upper extreme and the grid it gives; the message to show, or empty when the run may go on.
std::string CheckGrid(int32_t upperExtreme, const RunSettings& settings);

// Called when a run has reached its end, just before its files are committed, while no other run can
// touch them: `staged` names the run's own files, for a reader that takes what this run wrote.
using BeforeCommit = std::function<void(const RunFiles& staged, const RunReport& report)>;

// One run under the lock of its result set: an unfinished commit of an earlier run is finished first, the
// run's files are written in a staging folder and committed whole before "Calculations are finished"; a
// run that is abandoned commits nothing.
RunReport RunSequence(const RunRequest& request, const RunSettings& settings, MessageSink& sink,
                      const BeforeCommit& beforeCommit = nullptr);

}  // namespace orvalen
