/*
 * Looks up an analysis's fit by its registry entry's address, not its contents.
 */
#include "results/RunRecord.h"

namespace orvalen {

const fit::FitResult* RunAnalysis::FitOf(const AnalysisInfo& info) const {
  for (const FitOutcome& fit : fits)
    if (fit.info == &info) return &fit.result;
  return nullptr;
}

}  // namespace orvalen
