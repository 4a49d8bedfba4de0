/*
 * Condenses a run's record into plain rows and warnings. SummariseRun first settles the two cases
 * that give no rows, a run that did not finish and one whose results could not be read back, then
 * makes a row for each method asked for and a last one for the direct fit where there is one. The
 * row builders each fill a fresh AnalysisRow. SummariseRun adds the label and name for the five
 * methods, while the direct fit's row brings its own.
 */
#include "window/RunSummary.h"

namespace orvalen {

const char* const kMethodNames[5] = {"Minimum mean square error", "Mean of logarithmic deviations",
                                     "Median of logarithmic deviations", "Jackknife based methodology",
                                     "Bootstrap based methodology"};

namespace {

// Takes the method's number counted from 1, while the arrays in SummariseRun count from 0. Without
// a ranking or a candidate the row stays unsucceeded and its status says why.
AnalysisRow CandidateRow(int method, const CandidateMethodResults& results) {
  const CandidateLayout& layout = LayoutOfMethod(method);
  AnalysisRow row;
  if (results.ranking.empty() || results.file.candidates.empty()) {
    row.status = "no candidate in the result file";
    return row;
  }
  // The ranking holds indices into the candidates, best first, so the candidates themselves need
  // not be sorted.
  const Values& best = results.file.candidates[results.ranking.front()];
  row.succeeded = true;
  row.n = best[0];
  // The layout says where K stands. With kField 2 the interval comes from fields 1 and 3; with
  // kField 1 the field before K is n itself, so no interval is taken.
  row.K = best[layout.kField];
  // K-inf and K-sup stand on either side of K in the layouts that have them.
  if (layout.kField >= 2) row.KInterval = std::make_pair(best[layout.kField - 1], best[layout.kField + 1]);
  // These bounds belong to the result file as a whole, not to the best candidate.
  if (results.file.ranges)
    row.nInterval = std::make_pair((*results.file.ranges)[0], (*results.file.ranges)[1]);
  row.errorName = layout.fields[layout.errorField];
  row.error = best[layout.errorField];
  // The last field u counts the points beyond the first: u + 1 data were used,
  // as the report says.
  row.pointsUsed = best.back() + 1.0L;
  return row;
}

// The summary's arrays share one order: 0 is n, 1 is K and 2 is R2. pointsUsed stays unset here.
AnalysisRow BootstrapRow(const BootstrapResults& results) {
  AnalysisRow row;
  row.succeeded = true;
  const BootstrapSummary& s = results.summary;
  row.n = s.mean[0];
  row.K = s.mean[1];
  row.nInterval = std::make_pair(s.low[0], s.high[0]);
  row.KInterval = std::make_pair(s.low[1], s.high[1]);
  row.errorName = "R2";
  row.error = s.mean[2];
  row.status = std::to_string(results.replicates.size()) + " replicates";
  return row;
}

// The direct fit: its estimates with the profile intervals. An end the data do not bound is said in the
// status, not shown as a number.
AnalysisRow DirectRow(const fit::DirectFitResult& fit) {
  AnalysisRow row;
  row.label = "Direct fit";
  row.name = "Direct fit of the isotherm";
  if (!fit.fitted) {
    row.status = "no fit: fewer than 3 usable points";
    return row;
  }
  row.succeeded = true;
  row.n = static_cast<Extended>(fit.n);
  row.K = static_cast<Extended>(fit.K);
  // Collects the names of the unbounded intervals for the status: " n", " K" or " n and K". One
  // open end is enough to drop the whole interval, since the row can only hold both ends or none.
  std::string open;
  if (!fit.profileN.low.open && !fit.profileN.high.open)
    row.nInterval = std::make_pair(static_cast<Extended>(fit.profileN.low.value),
                                   static_cast<Extended>(fit.profileN.high.value));
  else
    open += " n";
  if (!fit.profileK.low.open && !fit.profileK.high.open)
    row.KInterval = std::make_pair(static_cast<Extended>(fit.profileK.low.value),
                                   static_cast<Extended>(fit.profileK.high.value));
  else
    open += open.empty() ? " K" : " and K";
  row.errorName = "SD";
  row.error = static_cast<Extended>(fit.residualSd);
  row.pointsUsed = static_cast<Extended>(fit.pointsUsed);
  row.status = open.empty() ? std::to_string(fit.iterations) + " iterations"
                            : "the data do not bound the interval of" + open;
  return row;
}

}  // namespace

RunSummary SummariseRun(const RunRecord& record) {
  RunSummary summary;
  summary.finished = record.report.outcome == RunOutcome::Finished;
  if (!summary.finished) {
    // Every message the run showed, each with its detail (for a set-up failure: which line and why).
    for (const ShownMessage& message : record.messages) {
      // The separator goes before each message but the first, so the text does not end in an empty
      // line.
      if (!summary.outcome.empty()) summary.outcome += "\n";
      summary.outcome += message.text;
      if (!message.detail.empty()) summary.outcome += " (" + message.detail + ")";
    }
    return summary;
  }
  // The run counts as finished here, but returning now also leaves out the direct fit and the
  // analysis warnings.
  if (!record.results) {
    summary.warnings.push_back("The results could not be read back: " + record.readError);
    return summary;
  }
  const RunResults& results = *record.results;
  for (int k = 0; k < 5; ++k) {
    if (!record.request.methods[static_cast<size_t>(k)]) continue;
    AnalysisRow row;
    const MethodStatus status = results.status[static_cast<size_t>(k)];
    // The first four methods keep their results in candidates, the fifth in bootstrap. A method
    // marked as succeeded whose results are absent falls through to the failure message.
    if (status == MethodStatus::Succeeded && k < 4 && results.candidates[static_cast<size_t>(k)]) {
      row = CandidateRow(k + 1, *results.candidates[static_cast<size_t>(k)]);
    } else if (status == MethodStatus::Succeeded && k == 4 && results.bootstrap) {
      row = BootstrapRow(*results.bootstrap);
    } else {
      row.status = kMethodFailureMessages[k];
    }
    // Set after the builders, because assigning their result replaces the whole row.
    row.label = "Method " + std::to_string(k + 1);
    row.name = kMethodNames[k];
    summary.rows.push_back(std::move(row));
  }
  if (record.analysis.direct) summary.rows.push_back(DirectRow(*record.analysis.direct));
  for (const fit::Warning& warning : record.analysis.warnings) summary.warnings.push_back(warning.text);
  return summary;
}

}  // namespace orvalen
