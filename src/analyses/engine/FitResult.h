#pragma once
// What a fit of a binding model gives: for each of the model's parameters its estimate with its
// intervals, and the fit's diagnostics. Every analysis on the fit engine hands back this one record, so
// that the summaries, the .FIT file, the JSON and the tables show any model's parameters the same way.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "analyses/engine/Comparison.h"
#include "analyses/engine/ErrorModel.h"
#include "models/BindingModel.h"

namespace orvalen::fit {

// One end of an interval. An open end is one the data do not bound: `value` is then the bound of the
// parameter it ran into, or the end of its scale (0 or +infinity) when there is no end at all. Open ends
// are never measured values.
struct IntervalEnd {
  double value = 0.0;
  bool open = false;
};
struct Interval {
  IntervalEnd low, high;
};

// True when an end is a measured number: not open, finite, and on a log scale above zero (a log-scale
// parameter's 0 is the end of its scale, never a measurement). Every output shows any other end as open.
bool Measured(const IntervalEnd& end, const models::Parameter& parameter);

// One parameter's estimate, on the parameter's own scale (K itself, though ln K is what is fitted).
struct Estimate {
  double value = 0.0;       // the estimate
  double coordinate = 0.0;  // the coordinate fitted: the value, or its logarithm on a log scale
  double se = 0.0;          // asymptotic standard error of the coordinate
  bool atBound = false;     // the estimate lies at a bound of the parameter
  bool boundHolds = false;  // at a bound, the fit without it would be better by more than the interval's
                            // threshold: the data put the parameter beyond the bound, not at it
  bool profiled = true;     // the profile interval was made (a fit may make it for some parameters only)
  Interval profile;         // profile-likelihood interval: S ≤ S_min (1 + t² / (m − p))
  Interval asymptotic;      // coordinate ± t·se on the value's scale; an end cut at a bound is open
  Interval bootstrap;       // percentile interval, when `bootstrapped`
};

struct FitResult {
  const models::BindingModel* model = nullptr;  // whose parameters the estimates are; null for a fit of
                                                // several titrations, whose estimates are its layout's
  bool fitted = false;          // false: too few usable points, nothing below but the counts
  std::vector<Estimate> estimates;  // one per parameter of the model, in its order
  std::vector<double> correlation;  // p × p, row by row: asymptotic correlations of the coordinates
  double level = 0.95;          // confidence level of the intervals
  ErrorModel errors;            // the error model the residuals were weighed by
  int passes = 0;               // least-squares passes, each with the weights at the last one's estimate
  double t = 0.0;               // two-sided t quantile at `level` with m − p degrees of freedom
  double sumOfSquares = 0.0;    // S_min, the residual sum of squares (weighted under the error model)
  double residualSd = 0.0;      // sqrt(S_min / (m − p)): the estimate of σ_b, the relative error of [E]_b
  std::size_t pointsUsed = 0;   // m
  std::size_t pairs = 0;        // the pairs of the data file
  int iterations = 0;           // iterations of the least-squares solver and of its refinement
  bool converged = false;
  bool identifiable = true;     // false: the Jacobian is singular at the estimate
  bool asymptotic = false;      // the Jacobian gave standard errors and the asymptotic intervals
  bool bootstrapped = false;    // the percentile intervals were computed
  int bootstrapReplicates = 0;  // resamples whose fit gave estimates
  // A fit of a model that extends another (the cooperative lattice extends the non-cooperative one):
  // its comparison with the other's fit on the same points.
  std::optional<NestedComparison> nested;

  // The estimate of the parameter with this key ("n", "K").
  const Estimate& Of(std::string_view key) const;
  // The values of the estimates in the model's order, for its curves.
  std::vector<Extended> Values() const;
  // The coordinates of the estimates in the model's order, for the model's double-precision functions.
  std::vector<double> Coordinates() const;
  // True when some estimate lies at a bound of its parameter.
  bool AnyAtBound() const;
};

}  // namespace orvalen::fit
