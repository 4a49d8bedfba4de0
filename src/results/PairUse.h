#pragma once
// Which pairs of a run each analysis's result rests on, pair by pair in file order: a grid method's the
// points inside the model's domain at its best n, the bootstrap's every pair (its resamples are drawn from
// all of them), a fit's the pairs it could take logarithms of. Made from the run's record with the rules
// the analyses themselves use, so that the marks agree with each analysis's count of points.
#include <string>
#include <vector>

#include "platform/RunSettings.h"
#include "results/RunRecord.h"

namespace orvalen {

struct PairUse {
  const AnalysisSummary* summary;  // the analysis, in the record's summaries
  std::vector<bool> used;          // one per pair of the data copy
  std::string how;                 // which pairs count as used, for people ("inside the domain at n = 3")
};

// One entry per analysis of the record that gave a result, in the registry's order; none when the run
// left no data copy read back. `settings` are those the run was made with.
std::vector<PairUse> PairsUsed(const RunRecord& record, const RunSettings& settings);

}  // namespace orvalen
