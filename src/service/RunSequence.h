#pragma once
// One run, as "Execute" does it: set-up, then each selected method in the order 1 to 5, then the closing
// message. The window program and orvalen-fit both call it; it talks to the user only through a sink.
#include <cstdint>
#include <functional>
#include <string>

#include "grid/Messages.h"
#include "results/RunRecord.h"

namespace orvalen {

// How long a run waits for another run on the same data file to finish.
constexpr int kLockWaitMilliseconds = 10000;

// Checks the upper extreme and the grid it gives; the message to show, or empty when the run may go on.
std::string CheckGrid(int32_t upperExtreme, const RunSettings& settings);

// Called when a run has reached its end, just before its files are committed, while no other run can
// touch them: `staged` names the run's own files, for a reader that takes what this run wrote.
using BeforeCommit = std::function<void(const RunFiles& staged, const RunReport& report)>;

// Called once set-up has read the data, before the methods run: work that needs only the data (the
// fits) may start beside them.
using AfterSetUp = std::function<void(const DataSet& asRead)>;

// One run under the lock of its result set: an unfinished commit of an earlier run is finished first, the
// run's files are written in a staging folder and committed whole before "Calculations are finished"; a
// run that is abandoned commits nothing.
RunReport RunSequence(const RunRequest& request, const RunSettings& settings, MessageSink& sink,
                      const BeforeCommit& beforeCommit = nullptr, const AfterSetUp& afterSetUp = nullptr);

}  // namespace orvalen
