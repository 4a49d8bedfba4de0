#pragma once
// The analyses of a run, in the order every output lists them: the five grid methods of the run sequence,
// then the fits beyond them. Each entry is what every output knows of the analysis (results/Analysis.h)
// and, for a fit, how it is made. A new fit is a folder under analyses/ and one entry here.
#include <span>
#include <string>

#include "analyses/engine/FitData.h"
#include "analyses/engine/FitResult.h"
#include "grid/data/DataSetup.h"
#include "results/Analysis.h"
#include "results/RunRecord.h"

namespace orvalen {

// Makes a fit from the data as set-up read them under the run's `options` (its level, its error model and
// the threads it may use); `before` holds the fits of the run made before it, in the registry's order,
// which a fit may build on (the cooperative fit's comparison takes the direct fit's sum rather than fit
// it again).
using MakeFit = fit::FitResult (*)(const DataSet& asRead, const fit::FitOptions& options,
                                   std::span<const FitOutcome> before);

struct Analysis {
  AnalysisInfo info;
  MakeFit fit = nullptr;  // null for a grid method, which the run sequence computes
};

// Every analysis, grid methods first, each digit once.
std::span<const Analysis> Analyses();
// Their records for the outputs, in the same order.
std::span<const AnalysisInfo* const> AnalysisInfos();
// The analysis of a digit ('1' to '6'), or null.
const Analysis* AnalysisOfDigit(char digit);

// The digits of the analyses a request asks for, in the registry's order ("123456"; empty for none).
std::string SelectedDigits(const RunRequest& request);
// Asks `request` for the analyses of `digits` (each once, in any order) and no other; false, leaving the
// request as it was, when a character is no analysis's digit.
bool SelectDigits(const std::string& digits, RunRequest& request);

}  // namespace orvalen
