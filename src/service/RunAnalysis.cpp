#include "service/RunAnalysis.h"

#include <unistd.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "models/McGheeVonHippel.h"
#include "platform/FileError.h"
#include "platform/RecordFile.h"
#include "platform/ThreadPool.h"
#include "results/FitFile.h"
#include "results/Verdict.h"
#include "service/Registry.h"

namespace orvalen {

const char* const kFitExtension = ".FIT";

namespace {

void AddWarning(std::vector<fit::Warning>& warnings, std::optional<fit::Warning> warning) {
  if (warning) warnings.push_back(std::move(*warning));
}

// The warnings of the data as set-up read them: lines like pairs beyond the count, few pairs above zero,
// [E]_b not rising with [E]_f (over the pairs above zero).
void AddDataWarnings(const DataSet& asRead, std::vector<fit::Warning>& warnings) {
  const std::size_t pairs = std::min<std::size_t>(static_cast<std::size_t>(asRead.Last) + 1,
                                                  std::min(asRead.X.size(), asRead.Y.size()));
  std::vector<Extended> bound, freeLigand;
  for (std::size_t i = 0; i < pairs; ++i)
    if (asRead.X[i] > 0.0L && asRead.Y[i] > 0.0L) {
      bound.push_back(asRead.X[i]);
      freeLigand.push_back(asRead.Y[i]);
    }
  AddWarning(warnings, fit::DataPairsBeyondCountWarning(asRead.LinesLikePairsBeyond, pairs));
  AddWarning(warnings, fit::DataFewPointsWarning(bound.size(), pairs));
  AddWarning(warnings, fit::DataNotRisingWarning(bound, freeLigand));
}

// Method 5's summary with its intervals of n and K, or null when it has no result.
const AnalysisSummary* BootstrapSummaryOf(const RunRecord& record) {
  for (const AnalysisSummary& s : record.summaries)
    if (s.info->kind == AnalysisKind::GridMethod && s.info->method == 5 && s.Estimate("n") && s.Estimate("K") &&
        s.Estimate("n")->Reported() && s.Estimate("K")->Reported())
      return &s;
  return nullptr;
}

// The warnings of the grid methods' results: a best n at the grid's upper extreme (Methods 1 to 4 on
// their best candidate, Method 5 on its mean), a bootstrap stopped at its limit, Method 5's intervals
// beyond the model's range, its replicates two-peaked, every method failing.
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
    if (const AnalysisSummary* m5 = BootstrapSummaryOf(record)) {
      const SummaryInterval& n = *m5->Estimate("n")->Reported();
      const SummaryInterval& K = *m5->Estimate("K")->Reported();
      AddWarning(warnings, fit::BootstrapOutsideRangeWarning(n.low.value, n.high.value, K.low.value, K.high.value));
    }
    if (record.results->bootstrap && record.results->status[4] == MethodStatus::Succeeded) {
      std::vector<Extended> replicateN;
      for (const ReplicateResult& r : record.results->bootstrap->replicates) replicateN.push_back(r.n);
      AddWarning(warnings, fit::BootstrapTwoPeakedWarning(replicateN, static_cast<double>(settings.PartitionStep)));
    }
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

// The warnings of a fit. A fit compared with a nested model's whose verdict lets the nested fit stand
// reports no estimate, so what its estimates lack (a bound holding one, an interval too wide) is not
// warned: only that it could not be made or did not converge.
std::vector<fit::Warning> WarningsOfFit(const AnalysisSummary& s, double largestFree) {
  std::vector<fit::Warning> warnings = fit::FitWarnings(s.info->label, *s.fit, largestFree);
  if (!s.fit->nested || std::string_view(VerdictOfFit(*s.fit).recommended) == s.info->key) return warnings;
  std::erase_if(warnings, [](const fit::Warning& w) {
    return w.code != fit::kFitTooFewPoints && w.code != fit::kFitPairsDropped && w.code != fit::kFitNotConverged;
  });
  return warnings;
}

}  // namespace

fit::FitInput FitInputOf(const DataSet& asRead) {
  const size_t pairs = std::min<size_t>(static_cast<size_t>(asRead.Last) + 1, std::min(asRead.X.size(), asRead.Y.size()));
  return fit::MakeFitInput(asRead.DnaTotal, std::span<const Extended>(asRead.X.data(), pairs),
                           std::span<const Extended>(asRead.Y.data(), pairs));
}

std::vector<FitOutcome> MakeFits(const RunRequest& request, const DataSet& asRead) {
  fit::FitOptions options;
  options.level = request.fitLevel;
  options.errors = request.fitErrors;
  options.pool = request.pool != nullptr ? request.pool : &ThreadPool::Process();
  options.threads = request.threads;
  std::vector<FitOutcome> fits;
  for (const Analysis& a : Analyses())
    if (a.fit != nullptr && request.fits.find(a.info.digit) != std::string::npos)
      fits.push_back({&a.info, a.fit(asRead, options, fits)});
  return fits;
}

void AnalyseRun(const RunFiles& staged, RunRecord& record, const RunSettings& settings, const DataSet& asRead,
                std::vector<FitOutcome> fits) {
  RunAnalysis& analysis = record.analysis;
  analysis = {};
  analysis.fits = std::move(fits);
  record.summaries = SummariseRun(record, AnalysisInfos());

  AddDataWarnings(asRead, analysis.warnings);
  AddGridWarnings(record, settings, analysis.warnings);
  const fit::FitInput input = FitInputOf(asRead);
  const double largestFree =
      input.freeLigand.empty() ? 0.0 : *std::max_element(input.freeLigand.begin(), input.freeLigand.end());
  const double highestNu = input.nu.empty() ? 0.0 : *std::max_element(input.nu.begin(), input.nu.end());
  const AnalysisSummary* m5 = BootstrapSummaryOf(record);
  std::vector<const AnalysisSummary*> fitSummaries;
  bool pairsDroppedSaid = false;
  for (const AnalysisSummary& s : record.summaries) {
    if (!s.fit) continue;
    fitSummaries.push_back(&s);
    std::vector<fit::Warning> ofFit = WarningsOfFit(s, largestFree);
    AddWarning(ofFit, fit::FitOmegaUnidentifiableWarning(s.info->label, *s.fit, highestNu));
    // Method 5 estimates the non-cooperative model's n: only a fit of that model is compared with it.
    if (m5 != nullptr && s.fit->model == &models::NonCooperative()) {
      const SummaryEstimate& n5 = *m5->Estimate("n");
      AddWarning(ofFit, fit::MethodsDisagreeWarning(s.info->label, n5.value, n5.Reported()->low.value,
                                                    n5.Reported()->high.value,
                                                    static_cast<double>(settings.PartitionStep), *s.fit));
    }
    for (fit::Warning& warning : ofFit) {
      // The pairs every fit leaves out are the same: said once, by the first fit.
      if (warning.code == fit::kFitPairsDropped && std::exchange(pairsDroppedSaid, true)) continue;
      warning.analysis = s.info->key;
      analysis.warnings.push_back(std::move(warning));
    }
  }
  if (fitSummaries.empty()) return;
  AddWarning(analysis.warnings, WriteFitFile(staged, fit::FitFileText(fitSummaries, analysis.warnings, record.request.concentrationUnit)));
}

}  // namespace orvalen
