#pragma once
// Warnings of a run: each has a fixed code, for programs, and a plain sentence, for the user. They go to
// standard error on the command line and to the results pane of the window, never to a message box.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analyses/engine/FitResult.h"
#include "platform/Extended.h"

namespace orvalen::fit {

struct Warning {
  Warning() = default;
  Warning(std::string c, std::string t, std::string of = {})
      : code(std::move(c)), text(std::move(t)), analysis(std::move(of)) {}
  std::string code;  // fixed, for programs (JSON): "grid-upper-extreme", ...
  std::string text;  // one plain sentence
  std::string analysis;  // the key of the fit it concerns ("direct", "cooperative"); empty for the run's
};

// The codes, one per kind of warning.
extern const char* const kGridUpperExtreme;
extern const char* const kBootstrapAttemptLimit;
extern const char* const kEveryMethodFailed;
extern const char* const kFitTooFewPoints;
extern const char* const kFitNAtBound;  // the code of n at its bound; each parameter has its own
extern const char* const kFitNotIdentifiable;
extern const char* const kFitNotConverged;
extern const char* const kDataNotRising;
extern const char* const kDataFewPoints;
extern const char* const kDataPairsBeyondCount;
extern const char* const kFitPairsDropped;
extern const char* const kFitNUndetermined;  // n's code; each linear-scale parameter has its own
extern const char* const kFitKUnbounded;
extern const char* const kFitOmegaUnidentifiable;
extern const char* const kBootstrapOutsideRange;
extern const char* const kBootstrapTwoPeaked;
extern const char* const kMethodsDisagree;
extern const char* const kFitFileNotWritten;  // <base>.FIT could not be written
extern const char* const kResultsUnreadable;  // the run's files could not be read back
extern const char* const kGlobalTitrationsDisagree;  // a global fit's titrations disagree on what they share
extern const char* const kGlobalFitFailed;           // a global fit could not be made, or its file written
extern const char* const kSignalBoundLikeFree;       // a signal fit's bound signal is the free one's

// A grid method (1 to 5) whose best n is the grid's last candidate, the upper extreme: the best fit may
// lie beyond the grid. Empty when bestN lies below the last candidate (grid values may sit a rounding
// below the integer, so "at the extreme" means within half a step of it).
std::optional<Warning> GridUpperExtremeWarning(int method, double bestN, int upperExtreme,
                                               double partitionStep);
// The bootstrap stopped at its limit of attempts (kBootstrapMaxAttempts) with fewer successful replicates than asked for.
// Empty when it obtained them all.
std::optional<Warning> BootstrapAttemptLimitWarning(uint32_t replicatesObtained, uint32_t replicationsAsked);
// No selected method produced a result. `selected` and `succeeded` run in parallel, one entry per method.
// Empty when some selected method succeeded or none was selected.
std::optional<Warning> EveryMethodFailedWarning(std::span<const bool> selected, std::span<const bool> succeeded);

// The data, before any method: the pairs with [E]_b and [E]_f above 0, given as spans side by side.
// [E]_b does not rise with [E]_f: Kendall's one-sided p-value (results/DataChecks.h) above 0.05, with at
// least 4 pairs.
std::optional<Warning> DataNotRisingWarning(std::span<const Extended> bound, std::span<const Extended> freeLigand);
// Fewer than kFewPoints pairs with [E]_b and [E]_f above 0, of `pairs`.
constexpr std::size_t kFewPoints = 8;
std::optional<Warning> DataFewPointsWarning(std::size_t positivePairs, std::size_t pairs);
// Lines after the N-th pair that hold two numbers, which set-up leaves unread; N is the count of line 2.
std::optional<Warning> DataPairsBeyondCountWarning(std::size_t linesBeyond, std::size_t count);

// Method 5: its interval of n reaching below 1 or of K below 0, where the model has no meaning.
std::optional<Warning> BootstrapOutsideRangeWarning(Extended nLow, Extended nHigh, Extended KLow, Extended KHigh);
// Method 5's replicates of n in two separate groups (TwoPeaked, at the grid step).
std::optional<Warning> BootstrapTwoPeakedWarning(std::span<const Extended> replicateN, double gridStep);
// Method 5's n and the fit's n further apart than their intervals allow: Method 5's interval, widened
// by half a grid step on each side for the grid's rounding of n, and the fit's profile interval of n
// (an open end taken at n's bound) do not meet.
std::optional<Warning> MethodsDisagreeWarning(const char* label, Extended n5, Extended n5Low, Extended n5High,
                                              double gridStep, const FitResult& fit);

// The warnings of a fit (`label` names its analysis: "Direct fit"), in their fixed order: too few points,
// pairs left out, a parameter held at its bound (each, in reading order), not identifiable, a linear
// parameter undetermined (each), K without an upper end, not converged. `largestFree` is the largest
// [E]_f the fit used, for the dimensionless K·[E]_f of the unbounded K.
// A parameter at its bound is warned only when the bound holds it (Estimate::boundHolds): an exact fit
// that lands on the bound is determined there.
Warning FitTooFewPointsWarning(const char* label, const FitResult& fit);
Warning FitAtBoundWarning(const char* label, const models::Parameter& parameter, double bound);
Warning FitNotIdentifiableWarning(const char* label, const FitResult& fit);
Warning FitNotConvergedWarning(const char* label, int iterations);
std::optional<Warning> FitPairsDroppedWarning(const char* label, const FitResult& fit);
// A linear-scale parameter known to no better than ±25 %: its profile interval reaches below 0.75 or
// above 1.25 times the estimate, an open end taken at the parameter's bound.
// The relative half-width within which a linear-scale parameter counts as determined.
constexpr double kDeterminedWithin = 0.25;
// True when an open end of the estimate's profile interval stands at a bound of the parameter within
// kDeterminedWithin of the estimate and that bound does not hold the estimate: the interval ends where the
// parameter's range does, and the data fix the parameter there.
bool AtItsBound(const models::Parameter& parameter, const Estimate& estimate, double end);
std::optional<Warning> FitUndeterminedWarning(const char* label, const models::Parameter& parameter,
                                              const Estimate& estimate);
// The profile of K has no upper end: the data allow any larger K·[E]_f.
std::optional<Warning> FitKUnboundedWarning(const char* label, const FitResult& fit, double largestFree);
std::vector<Warning> FitWarnings(const char* label, const FitResult& fit, double largestFree = 0.0);
// The cooperative fit: the data do not tell ω: its profile interval (an open end taken at ω's bound)
// holds both strong anti-cooperativity and strong cooperativity, or the Jacobian is singular. Said with
// how many points it had and how far towards a full lattice at its n they reach (`highestNu`, the largest
// ν of the points used).
constexpr double kStrongAntiCooperativity = 0.1, kStrongCooperativity = 10.0;
std::optional<Warning> FitOmegaUnidentifiableWarning(const char* label, const FitResult& fit, double highestNu);

}  // namespace orvalen::fit
