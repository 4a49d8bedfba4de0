#pragma once
// A run as the window's results pane shows it, made from the run's record and its summaries: which
// analyses have a row, the parameters that head the columns, the verdict of the test of cooperativity
// and the warnings. Free of Qt.
#include <optional>
#include <string>
#include <vector>

#include "results/RunRecord.h"
#include "results/Verdict.h"

namespace orvalen {

// A column pair of the pane: a parameter's estimate and its interval.
struct PaneParameter {
  std::string key, text;
  bool logScale;
};

struct PaneSummary {
  bool finished = false;                     // the run reached "Calculations are finished"
  std::string outcome;                       // the run's messages, when it did not finish (a cancelled
                                             // run: that it was cancelled and nothing of it was saved)
  std::vector<const AnalysisSummary*> rows;  // one per analysis that ran, in the registry's order
  std::vector<std::string> labels;           // the rows' first column, where not their analyses' labels
  std::vector<PaneParameter> parameters;     // every parameter the rows estimate, first seen first
  // The test of cooperativity, from the fit of the analysis that has a verdict, when that analysis ran.
  std::optional<CooperativityVerdict> cooperativity;
  std::string agreement;  // a global fit's verdict: do its titrations agree on what they share?
  std::vector<std::string> warnings;
};

// The pane's view of a run; it points into `record`, which must outlive it. A finished run whose files
// could not be read back has no rows and says why in its warnings.
PaneSummary SummariseForPane(const RunRecord& record);

// The texts of one row's cells.
// A failed analysis, or one without estimates: why, across the number columns.
std::string FailureText(const AnalysisSummary& s);
// An estimate in the window's style (a constant in scientific form), and its reported interval when the
// data bound both ends ("2.981–3.027"; empty otherwise).
std::string EstimateText(const SummaryEstimate& e);
std::string IntervalText(const SummaryEstimate& e);
// The error measure with its name ("ECM 0.01234", "R2 0.9987"), or empty.
std::string ErrorText(const AnalysisSummary& s);

}  // namespace orvalen
