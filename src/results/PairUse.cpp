/*
 * Works out, for each analysis that succeeded, which data pairs it used and says why in words.
 * PairsUsed picks the rule by the kind of analysis: all pairs for method 5, GridUse for the other
 * grid methods, and FitUsesPair for the rest. Each entry points into record.summaries, so the
 * record must outlive the result.
 */
#include "results/PairUse.h"

#include "analyses/direct/DirectFit.h"
#include "grid/model/Model.h"
#include "results/ValueText.h"

namespace orvalen {
namespace {

// A grid method's points at its best n, by the domain test its fills apply; the logarithmic methods (2
// and 3) also leave out a point whose ν/L has no logarithm.
PairUse GridUse(const AnalysisSummary& s, const DataCopy& copy, Extended n, const RunSettings& settings) {
  PairUse use{&s, {}, ""};
  const std::size_t count = copy.nu.size();
  Values Z(count, 0.0L);
  Bytes outside(count, 0);
  // Only the flags in outside are read afterwards; Z just receives the transformed values. The
  // last index travels as a uint8_t, so count must be 1 to 256, and PairsUsed has already returned
  // on 0.
  TransformWithFlags(copy.nu, Z, outside, static_cast<uint8_t>(count - 1), n, settings.Tolerance);
  const bool logarithms = s.info->method == 2 || s.info->method == 3;
  for (std::size_t i = 0; i < count; ++i)
    use.used.push_back(outside[i] == 0 && (!logarithms || copy.nuOverL[i] > 0.0L));
  use.how = "the pairs inside the model's domain at its best n = " + WindowNumberOfN(n) +
            (logarithms ? ", with ν/L above 0" : "");
  return use;
}

}  // namespace

std::vector<PairUse> PairsUsed(const RunRecord& record, const RunSettings& settings) {
  std::vector<PairUse> uses;
  if (!record.results || record.results->converted.nu.empty()) return uses;
  const DataCopy& copy = record.results->converted;
  const std::size_t count = copy.nu.size();
  for (const AnalysisSummary& s : record.summaries) {
    if (!s.Succeeded()) continue;
    if (s.info->kind == AnalysisKind::GridMethod && s.info->method == 5) {
      uses.push_back({&s, std::vector<bool>(count, true), "every pair: its resamples are drawn from all of them"});
    } else if (s.info->kind == AnalysisKind::GridMethod) {
      // Without an estimate of n there is no domain to test against, so the method gets no entry.
      if (const SummaryEstimate* n = s.Estimate("n")) uses.push_back(GridUse(s, copy, n->value, settings));
    } else if (record.asRead && record.asRead->X.size() >= count && record.asRead->Y.size() >= count) {
      // The test needs the values as read, while the flags are counted over the converted pairs;
      // hence the check that X and Y hold at least count values.
      PairUse use{&s, {}, "the pairs with [E]_b and [E]_f above 0"};
      for (std::size_t i = 0; i < count; ++i)
        use.used.push_back(fit::FitUsesPair(record.asRead->DnaTotal, record.asRead->X[i], record.asRead->Y[i]));
      uses.push_back(std::move(use));
    }
  }
  return uses;
}

}  // namespace orvalen
