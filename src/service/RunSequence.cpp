#include "service/RunSequence.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>

#include "grid/data/DataSetup.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/Methods.h"
#include "platform/Descriptors.h"
#include "platform/FileError.h"
#include "platform/RunStaging.h"
#include "platform/ThreadPool.h"
#include "service/ResultNames.h"

namespace orvalen {

// A commit that failed after its list was complete is finished by the next run on the same data file.
const char* const kCommitLeftDetail =
    "the results of this run could not all be put in place; the next run on this data file finishes that";

std::string CheckGrid(int32_t upperExtreme, const RunSettings& settings) {
  if (upperExtreme < 1 || upperExtreme > 32767)
    return "Error: the upper extreme for n must be a whole number from 1 to 32767";
  // A 16-bit count of candidates must not wrap: at most 65535 candidates.
  const int64_t steps = static_cast<int64_t>(settings.UnitPartitions) * (upperExtreme - 1);
  if (steps >= 65535) return "Error: the grid of n would have more than 65535 candidates";
  return "";
}

namespace {

// Computes the selected methods side by side from the data copy in memory, then writes their files and
// sections, or shows their failure messages, in the order 1 to 5, exactly as one method after another
// would. An error of method k is raised at method k's turn: what methods before k wrote stays, and nothing
// of the methods after k is written or shown.
void RunMethods(const RunRequest& request, const RunFiles& files, int16_t upperExtreme, const RunSettings& settings,
                MessageSink& sink, RunReport& report) {
  const auto selected = [&](int k) { return request.methods[static_cast<size_t>(k)]; };
  if (!selected(0) && !selected(1) && !selected(2) && !selected(3) && !selected(4)) return;
  ThreadPool& pool = request.pool != nullptr ? *request.pool : ThreadPool::Process();
  const unsigned threads = request.threads;

  const MethodData data = ReadDataCopy(files);
  CandidateTable table;
  if (selected(0) || selected(3) || selected(4)) table = BuildCandidateTable(data, upperExtreme, settings, &pool, threads);
  const MethodInputs inputs{data, &table, upperExtreme, pool, threads, request.progress};
  const uint32_t seed = selected(4) ? (request.seed ? *request.seed : SeedFromClock()) : 0;

  CandidateResults candidates[4];
  ReplicateRecords replicates;
  std::exception_ptr failure[5];
  // A task keeps what it throws for each method it computes, to be rethrown in the order 1 to 5.
  const auto guarded = [](const std::function<void()>& work, std::initializer_list<std::exception_ptr*> kept) {
    try {
      work();
    } catch (...) {
      for (std::exception_ptr* k : kept) *k = std::current_exception();
    }
  };
  // Method 5 first: it is the longest, and the pool hands the tasks out in this order.
  const std::function<void()> tasks[] = {
      [&] {
        if (selected(4)) guarded([&] { replicates = ComputeMethod5(inputs, settings, seed); }, {&failure[4]});
      },
      [&] {
        if (selected(3)) guarded([&] { candidates[3] = ComputeMethod4(inputs, settings); }, {&failure[3]});
      },
      [&] {
        if (!selected(1) && !selected(2)) return;
        guarded(
            [&] {
              ComputeMethods2And3(inputs, settings, selected(1) ? &candidates[1] : nullptr,
                                  selected(2) ? &candidates[2] : nullptr);
            },
            {&failure[1], &failure[2]});
      },
      [&] {
        if (selected(0)) guarded([&] { candidates[0] = ComputeMethod1(inputs, settings); }, {&failure[0]});
      },
  };
  pool.ParallelFor(std::size(tasks), threads, [&](size_t t) { tasks[t](); });

  for (int k = 0; k < 5; ++k) {
    if (!selected(k)) continue;
    if (failure[k]) std::rethrow_exception(failure[k]);
    bool producedResults = false;
    switch (k) {
      case 0:
        producedResults = SaveMethod1Results(files, data, candidates[0]);
        break;
      case 1:
        producedResults = SaveMethod2Results(files, data, candidates[1]);
        break;
      case 2:
        producedResults = SaveMethod3Results(files, data, candidates[2]);
        break;
      case 3:
        producedResults = SaveMethod4Results(files, data, candidates[3]);
        break;
      default:
        report.seedUsed = seed;
        producedResults = SaveMethod5Results(files, replicates, settings);
        break;
    }
    report.succeeded[static_cast<size_t>(k)] = producedResults;
    if (!producedResults) {
      sink.Show(kMethodFailureMessages[k], "");
      continue;
    }
    switch (k) {
      case 0:
        WriteMethod1Section(files, settings);
        break;
      case 1:
        WriteMethod2Section(files, settings);
        break;
      case 2:
        WriteMethod3Section(files, settings);
        break;
      case 3:
        WriteMethod4Section(files, settings);
        break;
      default:
        WriteMethod5Section(files, settings);
        break;
    }
  }
}

}  // namespace

RunReport RunSequence(const RunRequest& request, const RunSettings& settings, MessageSink& sink,
                      const BeforeCommit& beforeCommit, const AfterSetUp& afterSetUp) {
  RunReport report;
  const std::string refusal = CheckGrid(request.upperExtreme, settings);
  if (!refusal.empty()) {
    sink.Show(refusal, "");
    report.outcome = RunOutcome::Refused;
    return report;
  }
  const int16_t upperExtreme = static_cast<int16_t>(request.upperExtreme);
  try {
    StopIfInterrupted();
    // No data file at all (a mistyped name, or two that differ only in letter case): set-up fails before
    // the run makes any file, not even the lock file.
    // Before any file was chosen there is none to look for: a file named ".dat" in the working folder is
    // no file the user chose, and is neither read nor written beside. The message is that of a file that
    // is not there.
    std::string clash;
    if (const int free = FreeDescriptors(kDescriptorsARunNeeds); free < kDescriptorsARunNeeds) {
      sink.Show(DescribeErrno(EMFILE), "a run needs " + std::to_string(kDescriptorsARunNeeds) +
                                           " files open at once, and the limit of open files (ulimit -n) leaves " +
                                           std::to_string(free) + "; " + kEarlierResultsKeptDetail);
      report.outcome = RunOutcome::Abandoned;
      return report;
    }
    if (!request.dataFileChosen) {
      sink.Show(kDataFileErrorMessage, "the data file " + request.files.Path(request.files.DataExtension) + " cannot be opened");
      report.outcome = RunOutcome::SetupFailed;
      return report;
    }
    if (FindDataFile(request.files, clash).empty()) {
      SetupFailure failure;
      DataSet unread;
      ReadDataFile(request.files, unread, failure);
      sink.Show(kDataFileErrorMessage, failure.detail);
      report.outcome = RunOutcome::SetupFailed;
      return report;
    }
    // The lock of the result set, and what an earlier run left unfinished.
    RunLock lock(request.files, std::chrono::milliseconds(kLockWaitMilliseconds));
    if (lock.state() == RunLock::State::Busy) {
      sink.Show(kBusyMessage, "");
      report.outcome = RunOutcome::Abandoned;
      return report;
    }
    const bool locked = lock.state() == RunLock::State::Held;
    if (locked) RecoverResultSet(request.files);
    RunStaging staging(request.files, locked ? 0 : lock.error(), &ResultExtensions());
    const RunFiles& files = staging.Files();

    const auto enter = [&request](RunStep step) {
      if (request.progress != nullptr) request.progress->Enter(step);
    };
    // Set-up, which hands back the data as it read them.
    enter(RunStep::SetUp);
    SetupFailure failure;
    DataSet asRead;
    const bool setupFailed = PrepareRun(files, upperExtreme, settings, failure, &asRead);
    if (setupFailed) {
      if (failure.countOverflow) sink.Show(kOverflowMessage, failure.detail);
      sink.Show(kDataFileErrorMessage, failure.detail);
      report.outcome = RunOutcome::SetupFailed;
      return report;
    }
    report.asRead = std::move(asRead);
    if (afterSetUp) afterSetUp(*report.asRead);

    enter(RunStep::Methods);
    RunMethods(request, files, upperExtreme, settings, sink, report);

    // The commit, once the run has reached its end.
    enter(RunStep::Commit);
    if (beforeCommit) beforeCommit(files, report);
    StopIfInterrupted();
    try {
      staging.Commit();
    } catch (const FileError& error) {
      sink.Show(error.what(), staging.journalWritten() ? kCommitLeftDetail : kEarlierResultsKeptDetail);
      report.outcome = RunOutcome::Abandoned;
      return report;
    }
  } catch (const RunInterrupted& interrupt) {
    report.interruptedBy = interrupt.signal;
    report.outcome = RunOutcome::Abandoned;
    return report;
  } catch (const FileError& error) {
    sink.Show(error.what(), error.detail().empty() ? std::string(kEarlierResultsKeptDetail)
                                                   : error.detail() + "; " + kEarlierResultsKeptDetail);
    report.outcome = RunOutcome::Abandoned;
    return report;
  } catch (const std::bad_alloc&) {
    sink.Show("Out of memory", kEarlierResultsKeptDetail);
    report.outcome = RunOutcome::Abandoned;
    return report;
  }
  sink.Show(kFinishedMessage, "");
  report.outcome = RunOutcome::Finished;
  return report;
}

}  // namespace orvalen
