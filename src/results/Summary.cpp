#include "results/Summary.h"

#include "grid/Messages.h"
#include "models/McGheeVonHippel.h"
#include "results/RunRecord.h"
#include "results/ValueText.h"
#include "results/Warnings.h"

namespace orvalen {

const char* const kStatusWords[8] = {"finished",  "refused",   "setup failed", "abandoned",
                                     "unreadable", "succeeded", "failed",       "not run"};

const char* RunStatusWord(const RunRecord& run) {
  switch (run.report.outcome) {
    case RunOutcome::Finished:
      return run.results ? "finished" : "unreadable";
    case RunOutcome::Refused:
      return "refused";
    case RunOutcome::SetupFailed:
      return "setup failed";
    case RunOutcome::Abandoned:
      return "abandoned";
  }
  return "abandoned";
}

std::string RunEndMessage(const RunRecord& run) {
  if (run.report.outcome != RunOutcome::Finished) return run.messages.empty() ? "" : run.messages.back().text;
  return run.results ? "" : run.readError;
}

const SummaryInterval* SummaryEstimate::OfKind(IntervalKind kind) const {
  for (const SummaryInterval& interval : intervals)
    if (interval.kind == kind) return &interval;
  return nullptr;
}

const SummaryEstimate* AnalysisSummary::Estimate(std::string_view key) const {
  for (const SummaryEstimate& e : estimates)
    if (key == e.key) return &e;
  return nullptr;
}

const AnalysisSummary* SummaryOf(std::span<const AnalysisSummary> summaries, char digit) {
  for (const AnalysisSummary& s : summaries)
    if (s.info->digit == digit) return &s;
  return nullptr;
}

namespace {

using models::McGheeVonHippel;

SummaryInterval Closed(IntervalKind kind, Extended low, Extended high) { return {kind, {low, false}, {high, false}}; }

// The grid methods estimate the parameters of the non-cooperative model.
SummaryEstimate GridEstimate(std::size_t parameter, Extended value) {
  const models::Parameter& p = models::NonCooperative().Parameters()[parameter];
  return SummaryEstimate{p.key, p.text, p.scale == models::Scale::Log, value, std::nullopt, {}};
}

void SetCurve(AnalysisSummary& s, Extended n, Extended K) {
  s.model = &models::NonCooperative();
  s.values.assign(2, 0.0L);
  s.values[McGheeVonHippel::kK] = K;
  s.values[McGheeVonHippel::kN] = n;
}

// Methods 1 to 4: the first candidate of the ranking, with K-inf to K-sup as its interval of K where the
// method has them, and the ranges over every kept candidate where the method keeps them.
void FillCandidateMethod(const CandidateMethodResults& m, int method, AnalysisSummary& s) {
  if (m.ranking.empty() || m.file.candidates.empty()) {
    s.note = "no candidate in the result file";
    return;
  }
  const CandidateLayout& layout = LayoutOfMethod(method);
  const Values& best = m.file.candidates[m.ranking.front()];
  SummaryEstimate n = GridEstimate(McGheeVonHippel::kN, best[0]);
  SummaryEstimate K = GridEstimate(McGheeVonHippel::kK, best[layout.kField]);
  const auto kInf = layout.Field("K-inf"), kSup = layout.Field("K-sup");
  if (kInf && kSup) K.intervals.push_back(Closed(IntervalKind::Confidence, best[*kInf], best[*kSup]));
  if (m.file.ranges) {
    const auto& r = *m.file.ranges;
    n.intervals.push_back(Closed(IntervalKind::KeptRange, r[0], r[1]));
    K.intervals.push_back(Closed(IntervalKind::KeptRange, r[2], r[3]));
  }
  s.error = best[layout.errorField];
  if (const auto r2 = layout.Field("R2")) s.R2 = best[*r2];
  // The stored u is the index of the last point used: u + 1 data were used, as the report says.
  s.points = best.back() + 1.0L;
  s.accepted = m.file.candidates.size();
  SetCurve(s, n.value, K.value);
  s.estimates = {std::move(n), std::move(K)};
}

// Method 5: the means of the replicates, with their standard errors and the bootstrap's limits.
void FillBootstrap(const BootstrapResults& b, AnalysisSummary& s) {
  const BootstrapSummary& m = b.summary;
  SummaryEstimate n = GridEstimate(McGheeVonHippel::kN, m.mean[0]);
  SummaryEstimate K = GridEstimate(McGheeVonHippel::kK, m.mean[1]);
  n.se = m.standardError[0];
  K.se = m.standardError[1];
  n.intervals.push_back(Closed(IntervalKind::Confidence, m.low[0], m.high[0]));
  K.intervals.push_back(Closed(IntervalKind::Confidence, m.low[1], m.high[1]));
  s.R2 = m.mean[2];
  s.accepted = b.replicates.size();
  s.note = std::to_string(b.replicates.size()) + " replicates";
  SetCurve(s, n.value, K.value);
  s.estimates = {std::move(n), std::move(K)};
}

AnalysisSummary GridSummary(const AnalysisInfo& info, const RunRecord& run) {
  AnalysisSummary s;
  s.info = &info;
  const std::size_t k = static_cast<std::size_t>(info.method - 1);
  if (!run.results) {
    s.status = RunStatusWord(run);
    s.message = RunEndMessage(run);
    return s;
  }
  switch (run.results->status[k]) {
    case MethodStatus::NotRun:
      s.status = "not run";
      break;
    case MethodStatus::Failed:
      s.status = "failed";
      s.message = kMethodFailureMessages[k];
      break;
    case MethodStatus::Succeeded:
      s.status = "succeeded";
      if (info.method <= 4)
        FillCandidateMethod(*run.results->candidates[k], info.method, s);
      else
        FillBootstrap(*run.results->bootstrap, s);
      break;
  }
  return s;
}

// An end that is no measured number is open in every output that reads the summaries.
SummaryEnd EndOf(const fit::IntervalEnd& end, const models::Parameter& p) {
  return {static_cast<Extended>(end.value), !fit::Measured(end, p)};
}
SummaryInterval IntervalOf(IntervalKind kind, const fit::Interval& interval, const models::Parameter& p) {
  return {kind, EndOf(interval.low, p), EndOf(interval.high, p)};
}

// A fit: its estimates in reading order, each with its profile interval first (the one it reports), then
// the asymptotic and the bootstrap ones where it has them. The error measure is the residual standard
// deviation.
AnalysisSummary FitSummary(const AnalysisInfo& info, const RunRecord& run) {
  AnalysisSummary s;
  s.info = &info;
  if (run.report.outcome != RunOutcome::Finished) {
    s.status = RunStatusWord(run);
    s.message = RunEndMessage(run);
    return s;
  }
  const fit::FitResult* fit = run.analysis.FitOf(info);
  if (fit == nullptr) {
    s.status = "not run";
    return s;
  }
  return FitSummaryOf(info, *fit);
}

}  // namespace

AnalysisSummary FitSummaryOf(const AnalysisInfo& info, const fit::FitResult& result) {
  AnalysisSummary s;
  s.info = &info;
  const fit::FitResult* fit = &result;
  s.fit = *fit;
  s.points = static_cast<Extended>(fit->pointsUsed);
  if (!fit->fitted) {
    s.status = "failed";
    s.message = "fewer than " + std::to_string(fit->model->Parameters().size() + 1) + " usable points";
    s.note = "no fit: " + s.message;
    return s;
  }
  s.status = "succeeded";
  const auto parameters = fit->model->Parameters();
  std::string openEnds, openIntervals, boundEnds;
  for (std::size_t j : fit->model->ReadingOrder()) {
    const models::Parameter& p = parameters[j];
    const fit::Estimate& e = fit->estimates[j];
    SummaryEstimate estimate{p.key, p.text, p.scale == models::Scale::Log, static_cast<Extended>(e.value),
                             std::nullopt, {}};
    if (e.profiled) estimate.intervals.push_back(IntervalOf(IntervalKind::Profile, e.profile, p));
    if (fit->asymptotic) estimate.intervals.push_back(IntervalOf(IntervalKind::Asymptotic, e.asymptotic, p));
    if (fit->bootstrapped) estimate.intervals.push_back(IntervalOf(IntervalKind::Bootstrap, e.bootstrap, p));
    const std::string text = p.text;
    bool unbounded = false;
    // The interval reported (the profile's, where the fit made it) says which ends are open.
    const SummaryInterval* reported = estimate.Reported();
    for (const auto& [end, side] : reported == nullptr ? std::vector<std::pair<const SummaryEnd*, const char*>>{}
                                                       : std::vector{std::pair{&reported->low, " low"},
                                                                     std::pair{&reported->high, " high"}}) {
      if (!end->open) continue;
      // An open end at a bound that the estimate sits at, or next to (within the ±25 % by which n counts
      // as determined), is where the range ends, not where the data fail: said apart, as at the bound.
      if (fit::AtItsBound(p, e, static_cast<double>(end->value))) {
        boundEnds += (boundEnds.empty() ? "" : ", ") + text + side + " " + FitNumber(static_cast<double>(end->value));
      } else {
        openEnds += (openEnds.empty() ? "" : ", ") + text + side;
        unbounded = true;
      }
    }
    if (unbounded) openIntervals += (openIntervals.empty() ? " " : " and ") + text;
    s.estimates.push_back(std::move(estimate));
  }
  if (!openEnds.empty()) s.message = "not bounded by the data: " + openEnds;
  if (!boundEnds.empty()) s.message += (s.message.empty() ? "" : "; ") + std::string("at the bound: ") + boundEnds;
  s.note = openIntervals.empty() ? std::to_string(fit->iterations) + " iterations"
                                 : "the data do not bound the interval of" + openIntervals;
  s.error = static_cast<Extended>(fit->residualSd);
  s.model = fit->model;
  s.values = fit->Values();
  return s;
}

std::vector<AnalysisSummary> SummariseRun(const RunRecord& run, std::span<const AnalysisInfo* const> analyses) {
  std::vector<AnalysisSummary> summaries;
  summaries.reserve(analyses.size());
  for (const AnalysisInfo* info : analyses)
    summaries.push_back(info->kind == AnalysisKind::GridMethod ? GridSummary(*info, run) : FitSummary(*info, run));
  return summaries;
}

}  // namespace orvalen
