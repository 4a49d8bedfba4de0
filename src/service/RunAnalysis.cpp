#include "service/RunAnalysis.h"

#include <unistd.h>

#include <span>

#include "platform/FileError.h"
#include "platform/RecordFile.h"
#include "results/FitFile.h"
#include "service/Registry.h"

namespace orvalen {

const char* const kFitExtension = ".FIT";

namespace {

void AddWarning(std::vector<fit::Warning>& warnings, std::optional<fit::Warning> warning) {
  if (warning) warnings.push_back(std::move(*warning));
}

// The warnings of the grid methods' results: a best n at the grid's upper extreme (Methods 1 to 4 on
// their best candidate, Method 5 on its mean), a bootstrap stopped at its limit, every method failing.
void AddGridWarnings(const RunRecord& record, const RunSettings& settings, std::vector<fit::Warning>& warnings) {
  if (record.results) {
    for (const AnalysisSummary& s : record.summaries) {
      const SummaryEstimate* n = s.info->kind == AnalysisKind::GridMethod ? s.Estimate("n") : nullptr;
      if (n != nullptr)
        AddWarning(warnings, fit::GridUpperExtremeWarning(s.info->method, static_cast<double>(n->value),
                                                          record.request.upperExtreme,
                                                          static_cast<double>(settings.PartitionStep)));
    }
    if (record.results->bootstrap)
      AddWarning(warnings, fit::BootstrapAttemptLimitWarning(
                               static_cast<uint32_t>(record.results->bootstrap->replicates.size()),
                               settings.BootstrapReplications));
  }
  AddWarning(warnings, fit::EveryMethodFailedWarning(record.request.methods, record.report.succeeded));
}

// Writes the fits' file among the staged files. A file cut short is removed, so that the commit erases
// an older <base>.FIT rather than keep one that describes other results.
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
    return fit::Warning{fit::kFitFileNotWritten, "The direct fit's file " + staged.FinalPath(kFitExtension) +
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

void AnalyseRun(const RunFiles& staged, RunRecord& record, const RunSettings& settings, const DataSet& asRead) {
  RunAnalysis& analysis = record.analysis;
  analysis = {};
  for (const Analysis& a : Analyses())
    if (a.fit != nullptr && record.request.fits.find(a.info.digit) != std::string::npos)
      analysis.fits.push_back({&a.info, a.fit(asRead, record.request.fitLevel, record.request.fitErrors)});
  record.summaries = SummariseRun(record, AnalysisInfos());

  AddGridWarnings(record, settings, analysis.warnings);
  std::vector<const AnalysisSummary*> fits;
  for (const AnalysisSummary& s : record.summaries) {
    if (!s.fit) continue;
    fits.push_back(&s);
    for (fit::Warning& warning : fit::FitWarnings(s.info->label, *s.fit)) analysis.warnings.push_back(std::move(warning));
  }
  if (fits.empty()) return;
  AddWarning(analysis.warnings, WriteFitFile(staged, fit::FitFileText(fits, analysis.warnings)));
}

}  // namespace orvalen
