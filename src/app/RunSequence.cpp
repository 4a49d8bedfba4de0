/*
 * Carries one run from the check of its grid to the commit of its results. RunSequence takes the
 * lock, directs the work at staged files, prepares the data, runs the selected methods with their
 * sections, calls the caller's hook and only then commits. Errors and interrupts end as an outcome
 * in the report, with a message for errors, so the order of lock, recovery, staging and commit is
 * what protects earlier results.
 */
#include "app/RunSequence.h"

#include <chrono>
#include <new>

#include "data/DataSetup.h"
#include "methods/Methods.h"
#include "platform/FileError.h"
#include "platform/RunStaging.h"

namespace orvalen {

const char* const kFinishedMessage = "Calculations are finished";
const char* const kDataFileErrorMessage = "Error in data file";
const char* const kOverflowMessage = "Error: the number of data overflows limit";
// Indexed by the method's number less 1, like request.methods and report.succeeded.
const char* const kMethodFailureMessages[5] = {
    "Error: There are no values for n in method 1", "Error: There are no values for n in method 2",
    "Error: There are no values for n in method 3", "Error: There are no values for n in method 4",
    "Error in method 5",
};
const char* const kBusyMessage = "Another run is writing the results of this data file";
const char* const kEarlierResultsKeptDetail = "nothing of this run was saved; the earlier results were kept";
// A commit that failed after its list was complete is finished by the next run on the same data file.
const char* const kCommitLeftDetail =
    "the results of this run could not all be put in place; the next run on this data file finishes that";

std::string CheckGrid(int32_t upperExtreme, const RunSettings& settings) {
  // The upper bound is the largest int16_t, which lets RunSequence narrow the value without loss
  // after this check.
  if (upperExtreme < 1 || upperExtreme > 32767)
    return "Error: the upper extreme for n must be a whole number from 1 to 32767";
  // A 16-bit count of candidates must not wrap: at most 65535 candidates.
  const int64_t steps = static_cast<int64_t>(settings.UnitPartitions) * (upperExtreme - 1);
  // The product is formed in 64 bits so it can't wrap before the test. With 100 partitions, an
  // upper extreme of 656 gives 65500 steps and passes, while 657 gives 65600 and is refused.
  if (steps >= 65535) return "Error: the grid of n would have more than 65535 candidates";
  return "";
}

namespace {

// Maps the index k, from 0, to its method and returns whether it produced results. Method 5 is the
// default case and alone takes the seed and the thread count.
bool RunMethod(int k, const RunFiles& files, int16_t upperExtreme, const RunSettings& settings,
               const RunRequest& request, RunReport& report) {
  switch (k) {
    case 0:
      return RunMethod1(files, upperExtreme, settings);
    case 1:
      return RunMethod2(files, upperExtreme, settings);
    case 2:
      return RunMethod3(files, upperExtreme, settings);
    case 3:
      return RunMethod4(files, upperExtreme, settings);
    default: {
      uint32_t seedUsed = 0;
      const bool ok = RunMethod5(files, upperExtreme, settings, request.seed, &seedUsed, request.threads);
      // Recorded even when the method fails, so the report tells which starting state was used.
      report.seedUsed = seedUsed;
      return ok;
    }
  }
}

// Must keep the same mapping of k as RunMethod, or a method's results would go out under another's
// section.
void WriteSection(int k, const RunFiles& files, const RunSettings& settings) {
  switch (k) {
    case 0:
      return WriteMethod1Section(files, settings);
    case 1:
      return WriteMethod2Section(files, settings);
    case 2:
      return WriteMethod3Section(files, settings);
    case 3:
      return WriteMethod4Section(files, settings);
    default:
      return WriteMethod5Section(files, settings);
  }
}

// The methods selected, in the order 1 to 5, each writing its section when it produced results.
void RunMethods(const RunRequest& request, const RunFiles& files, int16_t upperExtreme,
                const RunSettings& settings, MessageSink& sink, RunReport& report) {
  for (int k = 0; k < 5; ++k) {
    // A method not selected leaves its succeeded entry false and shows no message, so false alone
    // doesn't mean that it failed.
    if (!request.methods[static_cast<size_t>(k)]) continue;
    const bool producedResults = RunMethod(k, files, upperExtreme, settings, request, report);
    report.succeeded[static_cast<size_t>(k)] = producedResults;
    if (producedResults) {
      WriteSection(k, files, settings);
    } else {
      // A failure is shown and the loop goes on: the later methods still run.
      sink.Show(kMethodFailureMessages[k], "");
    }
  }
}

}  // namespace

RunReport RunSequence(const RunRequest& request, const RunSettings& settings, MessageSink& sink,
                      const BeforeCommit& beforeCommit) {
  RunReport report;
  // Checked before the lock and the staging, so a refused run has touched no files.
  const std::string refusal = CheckGrid(request.upperExtreme, settings);
  if (!refusal.empty()) {
    sink.Show(refusal, "");
    report.outcome = RunOutcome::Refused;
    return report;
  }
  const int16_t upperExtreme = static_cast<int16_t>(request.upperExtreme);
  try {
    StopIfInterrupted();
    // The lock of the result set, and what an earlier run left unfinished.
    RunLock lock(request.files, std::chrono::milliseconds(kLockWaitMilliseconds));
    // Another run holds the result set; leaving here comes before any recovery or staging.
    if (lock.state() == RunLock::State::Busy) {
      sink.Show(kBusyMessage, "");
      report.outcome = RunOutcome::Abandoned;
      return report;
    }
    // The lock may be neither busy nor held. The run then goes on without it, but skips the
    // recovery and passes the lock's error to the staging.
    const bool locked = lock.state() == RunLock::State::Held;
    if (locked) RecoverStaging(request.files);
    RunStaging staging(request.files, locked ? 0 : lock.error());
    // From here on the set-up, the methods and the hook use the staging's files, not
    // request.files.
    const RunFiles& files = staging.Files();

    // Set-up, which hands back the data as it read them.
    SetupFailure failure;
    DataSet asRead;
    // PrepareRun returns true on failure, the opposite sense to RunMethod.
    const bool setupFailed = PrepareRun(files, upperExtreme, settings, failure, &asRead);
    if (setupFailed) {
      // Too many data give two messages, the overflow first and then the general data file error,
      // both with the same detail.
      if (failure.countOverflow) sink.Show(kOverflowMessage, failure.detail);
      sink.Show(kDataFileErrorMessage, failure.detail);
      report.outcome = RunOutcome::SetupFailed;
      return report;
    }
    // Stored before the methods run, so the hook can read it and a run abandoned later still
    // reports its data.
    report.asRead = std::move(asRead);

    RunMethods(request, files, upperExtreme, settings, sink, report);

    // The commit, once the run has reached its end.
    if (beforeCommit) beforeCommit(files, report);
    // The last check before the commit; an interrupt noticed here, even one that came during the
    // hook, still ends the run with nothing committed.
    StopIfInterrupted();
    // Has its own handler because the detail depends on staging, which is out of scope in the
    // outer handlers.
    try {
      staging.Commit();
    } catch (const FileError& error) {
      // Once the journal is written the next run can finish the commit, so the message must not
      // claim that the earlier results were kept.
      sink.Show(error.what(), staging.journalWritten() ? kCommitLeftDetail : kEarlierResultsKeptDetail);
      report.outcome = RunOutcome::Abandoned;
      return report;
    }
  } catch (const RunInterrupted& interrupt) {
    // An interrupt shows no message; the caller learns of it from the signal in the report.
    report.interruptedBy = interrupt.signal;
    report.outcome = RunOutcome::Abandoned;
    return report;
  } catch (const FileError& error) {
    // The error's own detail goes first, joined by "; " to the note on the earlier results, which
    // stands alone when there is none.
    sink.Show(error.what(), error.detail().empty() ? std::string(kEarlierResultsKeptDetail)
                                                   : error.detail() + "; " + kEarlierResultsKeptDetail);
    report.outcome = RunOutcome::Abandoned;
    return report;
  } catch (const std::bad_alloc&) {
    sink.Show("Out of memory", kEarlierResultsKeptDetail);
    report.outcome = RunOutcome::Abandoned;
    return report;
  }
  // Reached only after the commit has returned. Methods that failed don't change this outcome;
  // they show in report.succeeded.
  sink.Show(kFinishedMessage, "");
  report.outcome = RunOutcome::Finished;
  return report;
}

}  // namespace orvalen
