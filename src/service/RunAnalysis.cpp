#include "service/RunAnalysis.h"

#include <unistd.h>

#include <span>

#include "platform/FileError.h"
#include "platform/RecordFile.h"

namespace orvalen {

const char* const kFitExtension = ".FIT";
const char* const kFitFileNotWritten = "fit-file-not-written";

namespace {

// The best n of each grid method that produced results: the first candidate of its ranking for
// Methods 1 to 4, the mean of the replicates for Method 5.
std::array<std::optional<double>, 5> BestN(const RunResults& results) {
  std::array<std::optional<double>, 5> best;
  for (int m = 0; m < 4; ++m) {
    const auto& method = results.candidates[static_cast<size_t>(m)];
    if (!method || method->ranking.empty()) continue;
    const Values& first = method->file.candidates[method->ranking.front()];
    best[static_cast<size_t>(m)] = static_cast<double>(first[0]);
  }
  if (results.bootstrap) best[4] = static_cast<double>(results.bootstrap->summary.mean[0]);
  return best;
}

void AddWarning(std::vector<fit::Warning>& warnings, std::optional<fit::Warning> warning) {
  if (warning) warnings.push_back(std::move(*warning));
}

// Writes the direct fit's file among the staged files. A file cut short is removed, so that the commit
// erases an older <base>.FIT rather than keep one that describes other results.
std::optional<fit::Warning> WriteFitFile(const RunFiles& staged, const std::string& text) {
  const std::string path = staged.Path(kFitExtension);
  try {
    TextWriter file(path);
    file.Create();
    try {
      file.Write(text);
      file.Close();
    } catch (const FileError&) {
      ::unlink(path.c_str());
      throw;
    }
  } catch (const RunInterrupted&) {
    throw;
  } catch (const FileError& error) {
    return fit::Warning{kFitFileNotWritten, "The direct fit's file " + staged.FinalPath(kFitExtension) +
                                                " cannot be written: " + error.what() + "."};
  }
  return std::nullopt;
}

}  // namespace

fit::FitInput FitInputOf(const DataSet& asRead) {
  const size_t pairs = std::min<size_t>(static_cast<size_t>(asRead.Last) + 1, std::min(asRead.X.size(), asRead.Y.size()));
  return fit::MakeFitInput(asRead.DnaTotal, std::span<const Extended>(asRead.X.data(), pairs),
                           std::span<const Extended>(asRead.Y.data(), pairs));
}

RunAnalysis AnalyseRun(const RunFiles& staged, bool directFit, const fit::FitOptions& options,
                       int upperExtreme, const RunSettings& settings, const std::array<bool, 5>& selected,
                       const std::array<bool, 5>& succeeded, const DataSet& asRead, const RunResults* results) {
  RunAnalysis analysis;
  if (results != nullptr) {
    const auto best = BestN(*results);
    for (int m = 0; m < 5; ++m)
      if (best[static_cast<size_t>(m)])
        AddWarning(analysis.warnings,
                   fit::GridUpperExtremeWarning(m + 1, *best[static_cast<size_t>(m)], upperExtreme,
                                                static_cast<double>(settings.PartitionStep)));
    if (results->bootstrap)
      AddWarning(analysis.warnings,
                 fit::BootstrapAttemptLimitWarning(static_cast<uint32_t>(results->bootstrap->replicates.size()),
                                                   settings.BootstrapReplications));
  }
  AddWarning(analysis.warnings, fit::EveryMethodFailedWarning(selected, succeeded));
  if (!directFit) return analysis;

  analysis.direct = fit::FitIsotherm(FitInputOf(asRead), options);
  for (const fit::Warning& warning : fit::FitWarnings(*analysis.direct)) analysis.warnings.push_back(warning);
  AddWarning(analysis.warnings, WriteFitFile(staged, fit::FitFileText(*analysis.direct, analysis.warnings)));
  return analysis;
}

}  // namespace orvalen
