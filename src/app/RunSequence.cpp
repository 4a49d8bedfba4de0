#include "app/RunSequence.h"

#include <new>

#include "data/DataSetup.h"
#include "methods/Methods.h"
#include "platform/FileError.h"

namespace orvalen {

const char* const kFinishedMessage = "Calculations are finished";
const char* const kDataFileErrorMessage = "Error in data file";
const char* const kOverflowMessage = "Error: the number of data overflows limit";
const char* const kMethodFailureMessages[5] = {
    "Error: There are no values for n in method 1", "Error: There are no values for n in method 2",
    "Error: There are no values for n in method 3", "Error: There are no values for n in method 4",
    "Error in method 5",
};

std::string CheckGrid(int32_t upperExtreme, const RunSettings& settings) {
  if (upperExtreme < 1 || upperExtreme > 32767)
    return "Error: the upper extreme for n must be a whole number from 1 to 32767";
  // A 16-bit count of candidates must not wrap: at most 65535 candidates.
  const int64_t steps = static_cast<int64_t>(settings.UnitPartitions) * (upperExtreme - 1);
  if (steps >= 65535) return "Error: the grid of n would have more than 65535 candidates";
  return "";
}

namespace {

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
      report.seedUsed = seedUsed;
      return ok;
    }
  }
}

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

}  // namespace

RunReport RunSequence(const RunRequest& request, const RunSettings& settings, MessageSink& sink) {
  RunReport report;
  const std::string refusal = CheckGrid(request.upperExtreme, settings);
  if (!refusal.empty()) {
    sink.Show(refusal, "");
    report.outcome = RunOutcome::Refused;
    return report;
  }
  const int16_t upperExtreme = static_cast<int16_t>(request.upperExtreme);
  try {
    SetupFailure failure;
    const bool setupFailed = PrepareRun(request.files, upperExtreme, settings, failure);
    if (setupFailed) {
      if (failure.countOverflow) sink.Show(kOverflowMessage, failure.detail);
      sink.Show(kDataFileErrorMessage, failure.detail);
      report.outcome = RunOutcome::SetupFailed;
      return report;
    }
    for (int k = 0; k < 5; ++k) {
      if (!request.methods[static_cast<size_t>(k)]) continue;
      const bool producedResults = RunMethod(k, request.files, upperExtreme, settings, request, report);
      report.succeeded[static_cast<size_t>(k)] = producedResults;
      if (producedResults) {
        WriteSection(k, request.files, settings);
      } else {
        sink.Show(kMethodFailureMessages[k], "");
      }
    }
  } catch (const FileError& error) {
    sink.Show(error.what(), error.detail());
    report.outcome = RunOutcome::Abandoned;
    return report;
  } catch (const std::bad_alloc&) {
    sink.Show("Out of memory", "");
    report.outcome = RunOutcome::Abandoned;
    return report;
  }
  sink.Show(kFinishedMessage, "");
  report.outcome = RunOutcome::Finished;
  return report;
}

}  // namespace orvalen
