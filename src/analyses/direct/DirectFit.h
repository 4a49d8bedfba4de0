#pragma once
// The direct fit of the isotherm: ln K and n by nonlinear least squares of
//   ln ν_measured − ln ν(L; K, n)
// over every pair with [E]_b > 0 and [E]_f > 0, ν(L; K, n) being the model's binding density at the
// measured free ligand. n is kept within 1 to 100. Double precision throughout; it reads nothing of the
// legacy methods and writes no file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/engine/FitResult.h"
#include "platform/Extended.h"

namespace orvalen::fit {

constexpr double kLowestN = 1.0;
constexpr double kHighestN = 100.0;

// The pairs the fit uses.
struct FitInput {
  std::vector<double> nu;          // ν = [E]_b / [DNA]_o of each pair used
  std::vector<double> freeLigand;  // L = [E]_f of the same pair
  std::size_t pairs = 0;           // the pairs of the data file, used or not
};

// The fit's input from the pairs as set-up read them ([E]_b and [E]_f, before conversion): ν is formed
// in extended precision as set-up forms it, then rounded to double with L. Pairs whose [E]_b or [E]_f
// is not above zero (or whose ν is not finite) are left out.
FitInput MakeFitInput(Extended dnaTotal, std::span<const Extended> bound, std::span<const Extended> freeLigand);

struct FitOptions {
  double level = 0.95;      // the confidence level of the intervals, strictly between 0 and 1
  int maxIterations = 200;  // iterations of the least-squares solver, its refinement included
  int bootstrapReplications = 0;  // resamples for the percentile intervals (0: none)
  uint32_t bootstrapSeed = 0;     // the bootstrap's own starting state, from the run's seed
};

struct DirectFitResult {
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

// The direct fit's record in the form every fit gives (its parameters those of the non-cooperative
// model). Until the fit engine hands back that form itself.
FitResult AsFitResult(const DirectFitResult& direct);

// Fits n and K, with the intervals at options.level. Throws
// std::invalid_argument for a level outside (0, 1).
DirectFitResult FitIsotherm(const FitInput& input, const FitOptions& options = {});

// The model's binding density ν(L; K, n) at free ligand L, for the fit's curve (n within 1 to 100).
double ModelBindingDensity(double freeLigand, double K, double n);
// The residuals ln ν_i − ln ν(L_i; K, n) of the input's pairs, in its order, for the residual figure.
std::vector<double> FitResiduals(const FitInput& input, double K, double n);


}  // namespace orvalen::fit
