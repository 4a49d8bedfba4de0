/*
 * Decides which cautions a run's data and results deserve and words them for people. Most checks
 * return an empty optional when there is nothing to say; those that return a Warning outright
 * leave the decision to their caller. FitWarnings gathers the warnings of a single fit in a fixed
 * order and holds back those that would repeat another. The checks on the data, the grid, the
 * bootstrap, the agreement of methods and ω are separate calls, since they need values that
 * FitWarnings does not receive.
 */
#include "results/Warnings.h"

#include <cctype>
#include <cmath>

#include "grid/methods/Bootstrap.h"
#include "results/DataChecks.h"
#include "results/ValueText.h"

namespace orvalen::fit {

const char* const kGridUpperExtreme = "grid-upper-extreme";
const char* const kBootstrapAttemptLimit = "bootstrap-attempt-limit";
const char* const kEveryMethodFailed = "every-method-failed";
const char* const kFitTooFewPoints = "fit-too-few-points";
// FitAtBoundWarning and FitUndeterminedWarning build their keys from "fit-", the parameter's key
// and a suffix. For n that gives this key and kFitNUndetermined, so the spellings here and there
// must change together.
const char* const kFitNAtBound = "fit-n-at-bound";
const char* const kFitNotIdentifiable = "fit-not-identifiable";
const char* const kFitNotConverged = "fit-not-converged";
const char* const kDataNotRising = "data-not-rising";
const char* const kDataFewPoints = "data-few-points";
const char* const kDataPairsBeyondCount = "data-pairs-beyond-count";
const char* const kFitPairsDropped = "fit-pairs-dropped";
const char* const kFitNUndetermined = "fit-n-undetermined";
const char* const kFitKUnbounded = "fit-k-unbounded";
const char* const kFitOmegaUnidentifiable = "fit-omega-unidentifiable";
const char* const kBootstrapOutsideRange = "bootstrap-outside-range";
const char* const kBootstrapTwoPeaked = "bootstrap-two-peaked";
const char* const kMethodsDisagree = "methods-disagree";
const char* const kFitFileNotWritten = "fit-file-not-written";
const char* const kResultsUnreadable = "results-unreadable";
const char* const kGlobalTitrationsDisagree = "global-titrations-disagree";
const char* const kGlobalFitFailed = "global-fit-failed";
const char* const kSignalBoundLikeFree = "signal-bound-like-free";

std::optional<Warning> GridUpperExtremeWarning(int method, double bestN, int upperExtreme,
                                               double partitionStep) {
  // The best n counts as the upper extreme when it lies less than half a step below it: with an
  // extreme of 50 and a step of 0.1, anything above 49.95 warns. The negated comparison makes a
  // NaN return without a warning.
  if (!(bestN > upperExtreme - 0.5 * partitionStep)) return std::nullopt;
  return Warning{kGridUpperExtreme, "Method " + std::to_string(method) + ": the best n is the upper extreme " +
                                        std::to_string(upperExtreme) +
                                        " of the grid, so the best fit may lie beyond it; raise the upper "
                                        "extreme."};
}

std::optional<Warning> BootstrapAttemptLimitWarning(uint32_t replicatesObtained, uint32_t replicationsAsked) {
  // A shortfall in replicates is taken as the sign that the attempt limit was reached; the
  // attempts themselves are not passed in. A count equal to the one asked for is no shortfall.
  if (replicatesObtained >= replicationsAsked) return std::nullopt;
  return Warning{kBootstrapAttemptLimit, "Method 5: the bootstrap stopped at its limit of " + std::to_string(kBootstrapMaxAttempts) + " attempts with " +
                                             std::to_string(replicatesObtained) + " of the " +
                                             std::to_string(replicationsAsked) +
                                             " replications asked for; its summary rests on fewer replicates."};
}

std::optional<Warning> EveryMethodFailedWarning(std::span<const bool> selected, std::span<const bool> succeeded) {
  bool anySelected = false;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!selected[i]) continue;
    anySelected = true;
    // One success is enough to end the search. A selected method beyond the end of `succeeded`
    // counts as failed, so a shorter span is not read past its end.
    if (i < succeeded.size() && succeeded[i]) return std::nullopt;
  }
  // With nothing selected no method ran, and an empty selection must not be reported as a failure
  // of every method.
  if (!anySelected) return std::nullopt;
  return Warning{kEveryMethodFailed, "Every method that ran failed: none of Methods 1 to 5 gives an estimate of n and K from these data."};
}

std::optional<Warning> DataNotRisingWarning(std::span<const Extended> bound, std::span<const Extended> freeLigand) {
  // The p value is one-sided, towards rising: data that fall as [E]_f grows have a large p and are
  // warned about just like data without a trend. Four pairs in perfect rising order have p = 1/24,
  // about 0.042, so four is the smallest count that can pass.
  const RankTrend trend = KendallTrend(freeLigand, bound);
  // Below 4 pairs no order reaches p ≤ 0.05 (3 pairs in rising order have p = 1/6): the test would speak
  // of the count, which the warning of few points already does, not of the data.
  if (trend.m < 4 || trend.p <= 0.05) return std::nullopt;
  return Warning{kDataNotRising, "The data do not show [E]_b rising with [E]_f, as an isotherm does: over the " +
                                     std::to_string(trend.m) + " pairs above zero Kendall's tau is " +
                                     FitNumber(trend.tau) + " (one-sided p = " + FitNumber(trend.p) +
                                     ", above 0.05); no analysis of these data describes an isotherm."};
}

std::optional<Warning> DataFewPointsWarning(std::size_t positivePairs, std::size_t pairs) {
  // Exactly kFewPoints positive pairs are enough. The total in `pairs` serves the message alone
  // and has no part in the decision.
  if (positivePairs >= kFewPoints) return std::nullopt;
  return Warning{kDataFewPoints, "Only " + std::to_string(positivePairs) + " of the " + std::to_string(pairs) +
                                     " pairs have [E]_b and [E]_f above zero, fewer than " +
                                     std::to_string(kFewPoints) +
                                     ": n and K rest on very few points, and the intervals with them."};
}

std::optional<Warning> DataPairsBeyondCountWarning(std::size_t linesBeyond, std::size_t count) {
  // Zero lines beyond the count is the normal case. After it, the wording depends on whether there
  // is one line or several, in the noun and in the verb.
  if (linesBeyond == 0) return std::nullopt;
  return Warning{kDataPairsBeyondCount,
                 std::to_string(linesBeyond) + (linesBeyond == 1 ? " line" : " lines") +
                     " after the last of the " + std::to_string(count) +
                     " pairs that line 2 counts " + (linesBeyond == 1 ? "holds" : "hold") +
                     " two numbers, as a pair does; no analysis reads them. If they are pairs, correct the "
                     "count on line 2."};
}

std::optional<Warning> BootstrapOutsideRangeWarning(Extended nLow, Extended nHigh, Extended KLow, Extended KHigh) {
  // Only the lower ends decide; the upper ends are there to be quoted. An interval of n from 0.8
  // to 3 warns, while one that starts at exactly 1 does not, and for K a lower end of exactly 0 is
  // still accepted. A NaN end compares false and raises nothing.
  const bool n = nLow < 1.0L, K = KLow < 0.0L;
  if (!n && !K) return std::nullopt;
  std::string what;
  if (n) what = "its interval of n, " + FitNumber(static_cast<double>(nLow)) + " to " + FitNumber(static_cast<double>(nHigh)) + ", reaches below 1";
  if (n && K) what += ", and ";
  if (K) what += "its interval of K, " + FitNumber(static_cast<double>(KLow)) + " to " + FitNumber(static_cast<double>(KHigh)) + ", below 0";
  return Warning{kBootstrapOutsideRange, "Method 5: " + what +
                                             ", where the model has no meaning; the replicates spread too "
                                             "widely for a mean and standard error to describe them."};
}

std::optional<Warning> BootstrapTwoPeakedWarning(std::span<const Extended> replicateN, double gridStep) {
  // TwoPeaked makes the whole judgement from the replicates' n and the grid's step; this function
  // adds the words.
  if (!TwoPeaked(replicateN, gridStep)) return std::nullopt;
  return Warning{kBootstrapTwoPeaked, "Method 5: the replicates' n fall into two separate groups (two peaks); "
                                      "their mean lies between them and the interval describes neither."};
}

namespace {

// The parameters of a fit's model as a list for people: "n and K", "n, K and ω".
std::string ParameterList(const FitResult& fit) {
  const auto parameters = fit.model->Parameters();
  // ReadingOrder holds indices into Parameters, so the list follows the order people read, which
  // need not be the order in which the model stores its parameters.
  const auto order = fit.model->ReadingOrder();
  std::string list;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) list += i + 1 == order.size() ? " and " : ", ";
    list += parameters[order[i]].text;
  }
  return list;
}

// Lets a label that opens one sentence stand inside another: "Direct fit" becomes "direct fit".
// Only the first byte changes, and the cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
std::string Lowered(const char* label) {
  std::string text = label;
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

// Compares Method 5's interval of n with the fit's profile interval and warns only when the two do
// not meet. The point estimates are quoted but never compared, so two distant values with wide
// intervals pass.
std::optional<Warning> MethodsDisagreeWarning(const char* label, Extended n5, Extended n5Low, Extended n5High,
                                              double gridStep, const FitResult& fit) {
  // Without a fit that is made and identifiable there is no meaningful interval to compare, and
  // the model is needed to find n.
  if (!fit.fitted || !fit.identifiable || fit.model == nullptr) return std::nullopt;
  const auto parameters = fit.model->Parameters();
  for (std::size_t j = 0; j < parameters.size(); ++j) {
    if (std::string_view(parameters[j].key) != "n") continue;
    const Interval& profile = fit.estimates[j].profile;
    // The bootstrap's interval is widened by half a grid step at each end. With 3.0 to 3.4 and a
    // step of 0.1 it becomes 2.95 to 3.45, so a profile that starts at 3.44 still agrees and one
    // that starts at 3.5 does not.
    const double low = static_cast<double>(n5Low) - 0.5 * gridStep;
    const double high = static_cast<double>(n5High) + 0.5 * gridStep;
    // Two ranges overlap when each begins no later than the other ends; ranges that just touch
    // count as agreeing.
    if (profile.high.value >= low && profile.low.value <= high) return std::nullopt;
    return Warning{kMethodsDisagree, "Method 5's n " + FitNumber(static_cast<double>(n5)) + " (" +
                                         FitNumber(static_cast<double>(n5Low)) + " to " +
                                         FitNumber(static_cast<double>(n5High)) + ") and the " + Lowered(label) +
                                         "'s n " + FitNumber(fit.estimates[j].value) + " (" +
                                         FitNumber(profile.low.value) + " to " + FitNumber(profile.high.value) +
                                         ") are further apart than their intervals allow; look at the "
                                         "residual figures before taking either."};
  }
  // A model without a parameter keyed "n" has nothing to compare.
  return std::nullopt;
}

// Does not check that the fit was refused: FitWarnings calls it when `fitted` is false. The model
// must be set even then, because the number of points needed is its parameter count plus one: 3
// for n and K, 4 for n, K and ω.
Warning FitTooFewPointsWarning(const char* label, const FitResult& fit) {
  return Warning{kFitTooFewPoints, std::string(label) + ": only " + std::to_string(fit.pointsUsed) + " of the " +
                                       std::to_string(fit.pairs) + " pairs have [E]_b and [E]_f above zero; fitting " +
                                       ParameterList(fit) + " needs at least " +
                                       std::to_string(fit.model->Parameters().size() + 1) + ", so there is no " +
                                       Lowered(label) + "."};
}

// The caller decides that the estimate is at a bound. FitWarnings passes the estimate's own value
// as `bound`, and the message sets it beside both limits of the parameter's range.
Warning FitAtBoundWarning(const char* label, const models::Parameter& parameter, double bound) {
  const std::string text = parameter.text;
  return Warning{std::string("fit-") + parameter.key + "-at-bound",
                 std::string(label) + ": " + text + " lies at its bound " + FitNumber(bound) + " (" + text +
                     " is kept within " + FitNumber(parameter.low) + " to " + FitNumber(parameter.high) +
                     "); the data do not fix " + text + " inside that range."};
}

std::optional<Warning> FitPairsDroppedWarning(const char* label, const FitResult& fit) {
  // A fit that was not made is left to FitTooFewPointsWarning, which quotes the same counts.
  // Returning when no pair was dropped also keeps the unsigned subtraction below from wrapping
  // round.
  if (!fit.fitted || fit.pointsUsed >= fit.pairs) return std::nullopt;
  const std::size_t left = fit.pairs - fit.pointsUsed;
  return Warning{kFitPairsDropped, std::string(label) + ": " + std::to_string(left) + " of the " +
                                       std::to_string(fit.pairs) + " pairs " + (left == 1 ? "is" : "are") +
                                       " left out because [E]_b or [E]_f is not above zero; the fit rests on the " +
                                       std::to_string(fit.pointsUsed) + " others."};
}

// Tells whether one end of an interval is the parameter's bound while the estimate lies close to
// it. The end is compared exactly, so it must have been set to the bound and not merely computed
// near it. An estimate that the bound itself holds returns false, since FitAtBoundWarning covers
// that case.
bool AtItsBound(const models::Parameter& parameter, const Estimate& estimate, double end) {
  if (!parameter.Bounded() || estimate.boundHolds || !(end == parameter.low || end == parameter.high)) return false;
  // Closeness is relative to the estimate. With the ±25 % named in FitUndeterminedWarning's
  // message, an estimate of 1.1 and an end at 1 are close, as 0.1 is below 0.275. For an estimate
  // of zero only an end of zero passes.
  return std::abs(end - estimate.value) <= kDeterminedWithin * std::abs(estimate.value);
}

std::optional<Warning> FitUndeterminedWarning(const char* label, const models::Parameter& parameter,
                                              const Estimate& estimate) {
  // Only parameters on a linear scale are held to a band around their value, and only when a
  // profile was made; without one there is no interval to measure.
  if (parameter.scale != models::Scale::Linear || !estimate.profiled) return std::nullopt;
  const double value = estimate.value;
  // An open end stands at the parameter's bound, which is where the data leave it.
  const double low = estimate.profile.low.value, high = estimate.profile.high.value;
  // The band is a share of the estimate to either side. At 25 % an estimate of 4 allows 3 to 5: a
  // profile of 3.2 to 4.9 passes, one of 3.2 to 5.5 warns. The absolute value keeps `lowest` below
  // `highest` for a negative estimate.
  const double lowest = value - kDeterminedWithin * std::abs(value), highest = value + kDeterminedWithin * std::abs(value);
  if (low >= lowest && high <= highest) return std::nullopt;
  const std::string text = parameter.text;
  return Warning{std::string("fit-") + parameter.key + "-undetermined",
                 std::string(label) + ": the data do not fix " + text + " to better than ±25 %: its profile "
                     "interval, " + FitNumber(low) + (estimate.profile.low.open ? " (open)" : "") + " to " +
                     FitNumber(high) + (estimate.profile.high.open ? " (open)" : "") + ", reaches beyond " +
                     FitNumber(lowest) + " to " + FitNumber(highest) + "; " + text +
                     " is essentially undetermined (points nearer saturation would fix it)."};
}

std::optional<Warning> FitKUnboundedWarning(const char* label, const FitResult& fit, double largestFree) {
  // FitWarnings already skips this check when the fit is not identifiable; the test here gives a
  // direct caller the same answer.
  if (!fit.fitted || !fit.identifiable) return std::nullopt;
  const auto parameters = fit.model->Parameters();
  for (std::size_t j = 0; j < parameters.size(); ++j) {
    if (std::string_view(parameters[j].key) != "K") continue;
    const Estimate& K = fit.estimates[j];
    // A K that was not profiled has an unknown upper end, not an unbounded one, so it stays
    // silent. Measured is given the parameter as well as the end, and its answer, not the `open`
    // flag, is what counts here.
    if (!K.profiled || Measured(K.profile.high, parameters[j])) return std::nullopt;
    // `largestFree` must be in the units whose inverse K has, so that the product is a pure
    // number: K = 1E7 with a largest [E]_f of 1E-5 gives 100.
    return Warning{kFitKUnbounded, std::string(label) + ": the data set no upper end to K (its profile rises "
                                       "no further however large K is taken), with K·[E]_f at the largest [E]_f " +
                                       FitNumber(K.value * largestFree) +
                                       ": the points cannot tell this lattice from a full one, so K is not "
                                       "measured and the data do not describe an isotherm."};
  }
  return std::nullopt;
}

// FitWarnings does not add this warning, so a caller that wants it must ask for it and supply the
// highest ν of the points. It returns nothing for a model without ω.
std::optional<Warning> FitOmegaUnidentifiableWarning(const char* label, const FitResult& fit, double highestNu) {
  if (!fit.fitted) return std::nullopt;
  const auto parameters = fit.model->Parameters();
  for (std::size_t j = 0; j < parameters.size(); ++j) {
    const models::Parameter& parameter = parameters[j];
    if (std::string_view(parameter.key) != "omega") continue;
    // Without a profile there is no interval, and so no grounds for saying what the points can
    // tell about ω.
    if (!fit.estimates[j].profiled) return std::nullopt;
    const Interval& interval = fit.estimates[j].profile;
    // An open end stands at ω's bound (or the end of its scale): the data allow that far at least.
    const bool lowMeasured = Measured(interval.low, parameter), highMeasured = Measured(interval.high, parameter);
    const double low = lowMeasured ? interval.low.value : parameter.low;
    const double high = highMeasured ? interval.high.value : parameter.high;
    // The interval has to take in both thresholds before ω counts as untold; reaching one of them
    // still says which way the interaction leans. If the thresholds were 0.1 and 10, an interval
    // of 0.05 to 20 would warn and one of 0.5 to 20 would not. A fit that is not identifiable
    // warns whatever its interval.
    const bool told = fit.identifiable && !(low <= kStrongAntiCooperativity && high >= kStrongCooperativity);
    if (told) return std::nullopt;
    // Marks an end that was replaced by the parameter's bound, so that a reader does not take the
    // limit of the range for a result.
    const auto end = [](double value, bool measured) { return FitNumber(value) + (measured ? "" : " (the bound)"); };
    // ν is bound ligand per lattice unit and n the units each ligand covers, so their product is
    // the share of the lattice filled: n = 4 and ν = 0.2 give 0.8, written as 80 %. Scatter or a
    // poor n can bring it to 1 or more, where the message gives no percentage. The model must have
    // an n as well as ω.
    const double n = fit.Of("n").value, saturation = n * highestNu;
    const std::string points = "The " + std::to_string(fit.pointsUsed) + " points";
    const std::string reach = saturation < 1.0 ? points + " reach " + FitNumber(100.0 * saturation) +
                                                     " % of a full lattice at n = " + FitNumber(n)
                                               : points + " reach beyond a full lattice at n = " + FitNumber(n);
    return Warning{kFitOmegaUnidentifiable,
                   std::string(label) + ": these points cannot tell ω: its interval, from " + end(low, lowMeasured) +
                       " to " + end(high, highMeasured) +
                       ", holds both strong anti-cooperativity (ω ≤ " + FitNumber(kStrongAntiCooperativity) +
                       ") and strong cooperativity (ω ≥ " + FitNumber(kStrongCooperativity) + "). " + reach +
                       ": too few points, or too little of the lattice covered for bound ligands to meet often "
                       "enough to show how they interact."};
  }
  return std::nullopt;
}

// The caller checks `identifiable` first. The message names the model's whole parameter list,
// because a singular Jacobian is a property of the parameters together and this function does not
// work out which of them are entangled.
Warning FitNotIdentifiableWarning(const char* label, const FitResult& fit) {
  return Warning{kFitNotIdentifiable,
                 std::string(label) + ": the data cannot tell " + ParameterList(fit) +
                     " apart (the Jacobian is singular, as when every point has the same binding density); no "
                     "asymptotic interval is given."};
}

// Makes no check of its own; `iterations` is the number the fit went through, quoted so that a
// reader can see how far it got.
Warning FitNotConvergedWarning(const char* label, int iterations) {
  return Warning{kFitNotConverged, std::string(label) + ": the fit did not converge in " +
                                       std::to_string(iterations) +
                                       " iterations; the estimates are the best values found."};
}

// The order of the checks is the order of the warnings in the result: dropped pairs, estimates at
// a bound, identifiability, undetermined parameters, an unbounded K, convergence.
std::vector<Warning> FitWarnings(const char* label, const FitResult& fit, double largestFree) {
  std::vector<Warning> warnings;
  // The later checks read the estimates, so a fit that was not made gets this single warning and
  // goes no further.
  if (!fit.fitted) {
    warnings.push_back(FitTooFewPointsWarning(label, fit));
    return warnings;
  }
  // Takes what an optional check returns and appends it if there is one, so that the calls below
  // need no test of their own.
  const auto add = [&warnings](std::optional<Warning> w) {
    if (w) warnings.push_back(std::move(*w));
  };
  add(FitPairsDroppedWarning(label, fit));
  const auto parameters = fit.model->Parameters();
  // The same index picks the parameter and its estimate, so `estimates` must follow the model's
  // own parameter order; ReadingOrder changes only the order of the warnings.
  for (std::size_t j : fit.model->ReadingOrder())
    if (fit.estimates[j].atBound && fit.estimates[j].boundHolds)
      warnings.push_back(FitAtBoundWarning(label, parameters[j], fit.estimates[j].value));
  if (!fit.identifiable) warnings.push_back(FitNotIdentifiableWarning(label, fit));
  // Undetermined and unbounded say nothing that not identifiable (every interval open) and a bound that
  // holds the estimate have not said.
  if (fit.identifiable) {
    for (std::size_t j : fit.model->ReadingOrder())
      if (!fit.estimates[j].boundHolds) add(FitUndeterminedWarning(label, parameters[j], fit.estimates[j]));
    add(FitKUnboundedWarning(label, fit, largestFree));
  }
  // Convergence is judged apart from everything above, so this warning can accompany the others or
  // stand alone.
  if (!fit.converged) warnings.push_back(FitNotConvergedWarning(label, fit.iterations));
  return warnings;
}

}  // namespace orvalen::fit
