#pragma once
// One run, as "Execute" does it: set-up, then each selected method in the order 1 to 5, then the closing
// message. The window program and orvalen-fit both call it; it talks to the user only through a sink.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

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
};

enum class RunOutcome {
  Finished,     // "Calculations are finished" was shown
  Refused,      // the upper extreme or the grid was refused before set-up; nothing was written
  SetupFailed,  // "Error in data file"
  Abandoned,    // an error abandoned the run; its description was shown
};

struct RunReport {
  RunOutcome outcome = RunOutcome::Finished;
  std::array<bool, 5> succeeded{};   // which methods produced results
  std::optional<uint32_t> seedUsed;  // the bootstrap's starting state, when Method 5 ran
};

// The texts of the run's messages.
extern const char* const kFinishedMessage;        // "Calculations are finished"
extern const char* const kDataFileErrorMessage;   // "Error in data file"
extern const char* const kOverflowMessage;        // "Error: the number of data overflows limit"
extern const char* const kMethodFailureMessages[5];

// Checks the upper extreme and the grid it gives; the message to show, or empty when the run may go on.
std::string CheckGrid(int32_t upperExtreme, const RunSettings& settings);

RunReport RunSequence(const RunRequest& request, const RunSettings& settings, MessageSink& sink);

}  // namespace orvalen
