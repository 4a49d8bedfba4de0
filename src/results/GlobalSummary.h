#pragma once
// A global fit in the shape every output reads an analysis in (results/Summary.h): the shared estimates
// as one summary, and each titration under the global fit as another, so that the tables, the curves and
// the pane show them as they show a run's fits.
#include <cstddef>

#include "analyses/global/GlobalFit.h"
#include "results/Analysis.h"
#include "results/GlobalRecord.h"
#include "results/Summary.h"

namespace orvalen {

// The global fit as an analysis: "G" in the tables' method column, "global" for programs.
const AnalysisInfo& GlobalFitInfo();

// The shared estimates with their intervals (the parameters fitted per titration left out), the
// residual standard deviation in units of each titration's σ, and every point of every titration.
AnalysisSummary SharedSummary(const fit::GlobalFit& g);
// The same of a global run, which may have failed before any fit (why, as its message).
AnalysisSummary SharedSummary(const GlobalRecord& record);
// Titration t under the global fit: the model's parameters, its curve from them.
AnalysisSummary TitrationSummary(const fit::GlobalFit& g, std::size_t t);

}  // namespace orvalen
