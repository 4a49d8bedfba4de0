#pragma once
// One summary per analysis of a run, made once from the run's record: its status, its estimates each
// with its intervals and the kind of each, its error measure, the points it used, and the model and
// values of its best isotherm. The tables, the JSON, the figures, the results pane, the warnings and
// <base>.FIT all read these; none works out "the best n" of an analysis for itself.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/engine/FitResult.h"
#include "models/BindingModel.h"
#include "platform/Extended.h"
#include "results/Analysis.h"

namespace orvalen {

struct RunRecord;

// The status words of the tables, one fixed list. A run is finished, refused (the grid, before set-up),
// setup failed, abandoned (an error stopped it) or unreadable (its files could not be read back); an
// analysis of a finished run succeeded, failed (it ran and found no result) or was not run; an analysis
// of a run that did not finish carries the run's word.
extern const char* const kStatusWords[8];
// The run's own word, and the message that ended it (empty for a finished run whose files were read).
const char* RunStatusWord(const RunRecord& run);
std::string RunEndMessage(const RunRecord& run);

enum class IntervalKind {
  Confidence,  // a confidence interval of the method's own (K-inf to K-sup; the bootstrap's limits)
  KeptRange,   // the range of the candidates a method kept
  Profile,     // a profile-likelihood interval
  Asymptotic,  // estimate ± t standard errors
  Bootstrap,   // percentiles of the estimates of resampled data
};

struct SummaryEnd {
  Extended value = 0.0L;
  bool open = false;  // the data do not bound the interval here: `value` is no measured end
};
struct SummaryInterval {
  IntervalKind kind;
  SummaryEnd low, high;
  bool Closed() const { return !low.open && !high.open; }
};

struct SummaryEstimate {
  const char* key;   // "n", "K"
  const char* text;  // as people read it
  bool logScale;     // a constant spanning decades (shown in scientific form)
  Extended value;
  std::optional<Extended> se;              // a standard error of the value itself, where the analysis has one
  std::vector<SummaryInterval> intervals;  // the first is the interval the analysis reports
  const SummaryInterval* Reported() const { return intervals.empty() ? nullptr : &intervals.front(); }
  const SummaryInterval* OfKind(IntervalKind kind) const;
};

struct AnalysisSummary {
  const AnalysisInfo* info = nullptr;
  std::string status;   // succeeded, failed, not run, or the run's word (kStatusWords)
  std::string message;  // why it failed, why the run did not finish, or which interval ends are open
  std::string note;     // a short note for people beside the estimates ("300 replicates", "6 iterations")
  std::vector<SummaryEstimate> estimates;  // in the order outputs list them; empty without a result
  std::optional<Extended> error;           // the error measure of `info->errorName`
  std::optional<Extended> R2;
  std::optional<Extended> points;          // the data points the result used
  std::optional<std::size_t> accepted;     // candidates a grid method accepted, or replicates
  // The best isotherm: the model and its values in the model's order (empty without a result).
  const models::BindingModel* model = nullptr;
  std::vector<Extended> values;
  std::optional<fit::FitResult> fit;  // a fit analysis's whole result, when it ran

  bool Succeeded() const { return status == "succeeded"; }
  bool HasCurve() const { return model != nullptr && !values.empty(); }
  // The estimate of the parameter with this key, or null.
  const SummaryEstimate* Estimate(std::string_view key) const;
};

// The summaries of a run, one per analysis of `analyses`, in that order.
std::vector<AnalysisSummary> SummariseRun(const RunRecord& run, std::span<const AnalysisInfo* const> analyses);

// The summary of a fit that was made: its estimates in reading order, each with its profile interval first
// where it was made, then the asymptotic and bootstrap ones.
AnalysisSummary FitSummaryOf(const AnalysisInfo& info, const fit::FitResult& fit);

// The summary of one analysis of `summaries` by its digit, or null.
const AnalysisSummary* SummaryOf(std::span<const AnalysisSummary> summaries, char digit);

}  // namespace orvalen
