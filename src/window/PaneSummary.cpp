/*
 * Condenses a run's record into the rows, parameter columns, cooperativity verdict and warnings of
 * the results pane, and formats the cells of a row. SummariseForPane settles cancelled, unfinished
 * and unreadable runs first, each with an early return, so its loop over the summaries sees just a
 * finished run whose results are present. The cell functions work on one summary or estimate at a
 * time and keep no state.
 */
#include "window/PaneSummary.h"

#include "results/IntervalText.h"
#include "results/ValueText.h"

namespace orvalen {
namespace {

// The analyses whose summary columns carry a verdict are those tested against a nested model.
bool HasVerdict(const AnalysisInfo& info) {
  for (const SummaryColumn& c : info.summaryColumns)
    if (c.kind == SummaryColumn::Verdict) return true;
  return false;
}

}  // namespace

PaneSummary SummariseForPane(const RunRecord& record) {
  PaneSummary summary;
  summary.finished = record.report.outcome == RunOutcome::Finished;
  if (record.report.interruptedBy != 0) {
    summary.outcome = "Cancelled: nothing of this run was saved; the earlier results were kept.";
    return summary;
  }
  if (!summary.finished) {
    // Every message the run showed, each with its detail (for a set-up failure: which line and why).
    for (const ShownMessage& message : record.messages) {
      if (!summary.outcome.empty()) summary.outcome += "\n";
      summary.outcome += message.text;
      if (!message.detail.empty()) summary.outcome += " (" + message.detail + ")";
    }
    return summary;
  }
  // `finished` stays true on this return, so empty rows alone do not mean that the run failed.
  if (!record.results) {
    summary.warnings.push_back("The results could not be read back: " + record.readError);
    return summary;
  }
  for (const AnalysisSummary& s : record.summaries) {
    if (s.status == "not run") continue;
    summary.rows.push_back(&s);
    for (const SummaryEstimate& e : s.estimates) {
      bool known = false;
      // Columns are unique by key, and the first row to name a key sets its text and scale: rows
      // with keys a, b and then b, c give the columns a, b, c.
      for (const PaneParameter& p : summary.parameters) known = known || p.key == e.key;
      if (!known) summary.parameters.push_back({e.key, e.text, e.logScale});
    }
    // The first fit with a verdict column wins; later ones do not replace it.
    if (s.fit && HasVerdict(*s.info) && !summary.cooperativity) summary.cooperativity = VerdictOfFit(*s.fit);
  }
  for (const fit::Warning& warning : record.analysis.warnings) summary.warnings.push_back(warning.text);
  return summary;
}

std::string FailureText(const AnalysisSummary& s) { return s.note.empty() ? s.message : s.note; }

std::string EstimateText(const SummaryEstimate& e) {
  return e.logScale ? WindowNumberOfK(e.value) : WindowNumberOfN(e.value);
}

std::string IntervalText(const SummaryEstimate& e) {
  const SummaryInterval* interval = e.Reported();
  if (interval == nullptr || !interval->Closed()) return "";
  return IntervalEndsText(e, *interval);
}

std::string ErrorText(const AnalysisSummary& s) {
  // The error measure comes first; R2 is shown when there is none.
  if (s.error) return std::string(s.info->errorName) + " " + WindowNumberOfN(*s.error);
  if (s.R2) return "R2 " + WindowNumberOfN(*s.R2);
  return "";
}

}  // namespace orvalen
