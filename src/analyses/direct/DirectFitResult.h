#pragma once
// The direct fit's former record, for the code that still reads it while it moves to FitResult: built
// from a FitResult of the non-cooperative model, and turned back into one, field for field.
#include <cstddef>

#include "analyses/engine/FitResult.h"

namespace orvalen::fit {

struct DirectFitResult {
  DirectFitResult() = default;
  explicit DirectFitResult(const FitResult& result);

  bool fitted = false;          // false: fewer than 3 usable points, nothing below but the counts
  double n = 0.0;               // site size
  double K = 0.0;               // intrinsic binding constant, in the inverse unit of [E]_f
  double lnK = 0.0;             // ln K, the parameter fitted
  double level = 0.95;          // confidence level of the intervals
  double t = 0.0;               // two-sided t quantile at `level` with m − 2 degrees of freedom
  Interval profileN, profileK;  // profile-likelihood intervals: S ≤ S_min (1 + t² / (m − 2))
  bool asymptotic = false;      // the Jacobian gave the asymptotic intervals below
  Interval asymptoticN;         // n ± t SE(n), clipped to 1 .. 100 (a clipped end is open)
  Interval asymptoticK;         // exp(ln K ± t SE(ln K))
  double seN = 0.0;             // asymptotic standard error of n
  double seLnK = 0.0;           // asymptotic standard error of ln K
  double correlation = 0.0;     // asymptotic correlation of ln K and n
  double sumOfSquares = 0.0;    // S_min, the residual sum of squares (of ln ν)
  double residualSd = 0.0;      // sqrt(S_min / (m − 2))
  std::size_t pointsUsed = 0;   // m
  std::size_t pairs = 0;        // the pairs of the data file
  int iterations = 0;           // iterations of the least-squares solver and of its refinement
  bool converged = false;
  bool nAtBound = false;        // n ended at 1 or 100
  bool identifiable = true;     // false: the Jacobian is singular at the estimate
  bool bootstrapped = false;      // the percentile intervals below were computed
  int bootstrapReplicates = 0;    // resamples whose fit gave estimates
  Interval bootstrapN, bootstrapK;  // percentile intervals at `level` (an end at a bound of n is open)
};

// The former record in the form every fit gives (its parameters those of the non-cooperative model).
FitResult AsFitResult(const DirectFitResult& direct);
// A fit's record is already in that form: the call is the identity, and can go.
inline FitResult AsFitResult(FitResult result) { return result; }

}  // namespace orvalen::fit
