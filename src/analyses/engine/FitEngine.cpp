#include "analyses/engine/FitEngine.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "analyses/engine/Bootstrap.h"
#include "analyses/engine/Coordinates.h"
#include "analyses/engine/Estimation.h"
#include "analyses/engine/NormalEquations.h"
#include "analyses/engine/Profile.h"
#include "analyses/engine/Residuals.h"
#include "platform/ThreadPool.h"

namespace orvalen::fit {
namespace {

// The p × p identity, the correlations of a fit that has none.
std::vector<double> Identity(std::size_t p) {
  std::vector<double> identity(p * p, 0.0);
  for (std::size_t j = 0; j < p; ++j) identity[j * p + j] = 1.0;
  return identity;
}

// Convergence: weights that no longer move the estimate, and then the solver's own tests, or an estimate
// at a bound (where the gradient need not vanish), or residuals at the level of rounding (1E-12 of ln ν
// per point, root mean square), or residuals orthogonal to every column of the Jacobian, the cosine of
// each angle at most 1E-6: the gradient of S vanishes there far beyond the digits an estimate is quoted
// to.
bool Converged(const Estimation& e, const Residuals& res, const NormalEquations& normal) {
  const double normR = std::sqrt(e.best.S);
  bool orthogonal = true;
  for (std::size_t j = 0; j < normal.size(); ++j)
    orthogonal = orthogonal && std::abs(normal.g(j)) / (normR * std::sqrt(normal.N(j, j))) <= 1e-6;
  if (!e.weightsSettled) return false;
  return e.solverSucceeded || e.atBound || normR <= 1e-12 * std::sqrt(static_cast<double>(res.size())) ||
         orthogonal;
}

// Standard errors, correlations and the asymptotic intervals, coordinate ± t·se, from the Jacobian at
// the estimate.
void Asymptotic(const CoordinateSpace& space, const NormalEquations& normal, const Point& best,
                std::span<const double> t, FitResult& r) {
  const std::size_t p = space.size();
  const double det = normal.Determinant();
  const double s2 = r.sumOfSquares / static_cast<double>(r.pointsUsed - p);
  for (std::size_t j = 0; j < p; ++j) r.estimates[j].se = std::sqrt(s2 * normal.Adjugate(j, j) / det);
  for (std::size_t i = 0; i < p; ++i)
    for (std::size_t j = 0; j < p; ++j)
      if (i != j)
        r.correlation[i * p + j] =
            normal.Adjugate(i, j) / std::sqrt(normal.Adjugate(i, i) * normal.Adjugate(j, j));
  r.asymptotic = true;
  for (std::size_t j = 0; j < p; ++j) {
    Estimate& e = r.estimates[j];
    const models::Parameter& parameter = space.Parameter(j);
    const double low = best.theta[j] - t[j] * e.se, high = best.theta[j] + t[j] * e.se;
    const bool bounded = space.Bounded(j);
    // An end that is no number, or a log-scale end that underflows to 0 or overflows (a standard error of
    // many decades), is no end the data give: it is open, like one cut at a bound.
    const IntervalEnd lowEnd{space.Value(j, low), false}, highEnd{space.Value(j, high), false};
    e.asymptotic.low = (bounded && low <= space.Low(j)) || !Measured(lowEnd, parameter)
                           ? IntervalEnd{parameter.low, true}
                           : lowEnd;
    e.asymptotic.high = (bounded && high >= space.High(j)) || !Measured(highEnd, parameter)
                            ? IntervalEnd{parameter.high, true}
                            : highEnd;
  }
}

// Whether a bound holds an estimate that lies at it: on the profile's quadratic model at the estimate,
// P(θ_j + δ) ≈ S + 2 g_j δ + δ² / (N⁻¹)_jj, going out through the bound would lower S by g_j² (N⁻¹)_jj.
// The bound holds the estimate when S falls that way (g_j > 0 at a lower bound, below 0 at an upper one)
// by more than the profile interval's threshold t² s²: the data alone would put the parameter outside.
// An exact fit whose estimate lands on the bound has g_j near 0 and is determined there.
void BoundsHolding(const CoordinateSpace& space, const NormalEquations& normal, const Point& best, FitResult& r) {
  const double s2 = r.sumOfSquares / static_cast<double>(r.pointsUsed - space.size());
  const double det = normal.Determinant();
  for (std::size_t j = 0; j < space.size(); ++j) {
    Estimate& e = r.estimates[j];
    if (!e.atBound) continue;
    const double g = normal.g(j);
    const bool outward = best.theta[j] == space.Low(j) ? g > 0.0 : g < 0.0;
    e.boundHolds = outward && g * g * normal.Adjugate(j, j) / det > r.t * r.t * s2;
  }
}

// The fit from an estimation: its estimates, diagnostics, asymptotic and profile intervals. A profile
// that finds a sum below the estimate's leaves that point in `lower`.
void Conclude(std::span<const std::size_t> profiled, std::span<const double> dofOf, bool lookIntoValleys,
              const CoordinateSpace& space, Residuals& res, const Estimation& estimation, const FitOptions& options,
              FitResult& result, Point& lower) {
  const std::size_t p = space.size(), m = result.pointsUsed;
  const Point& best = estimation.best;
  result.fitted = true;
  result.iterations += estimation.iterations;
  result.passes = estimation.passes;
  for (std::size_t j = 0; j < p; ++j) {
    Estimate& e = result.estimates[j];
    e = Estimate{};
    e.profiled = false;
    e.coordinate = best.theta[j];
    e.value = space.Value(j, best.theta[j]);
    e.atBound = space.AtBound(j, best.theta[j]);
  }
  result.correlation = Identity(p);
  result.asymptotic = false;
  result.sumOfSquares = best.S;
  const double dof = static_cast<double>(m - p);
  result.residualSd = std::sqrt(best.S / dof);

  const NormalEquations normal(res, space.All());
  result.converged = Converged(estimation, res, normal);
  // Identifiability: no column of the Jacobian vanishes and no column is (nearly) a combination of the
  // others, to 1E-12 of the determinant the columns would give if orthogonal: beyond it the standard
  // errors are rounding.
  result.identifiable = normal.DiagonalPositive() && normal.Determinant() > normal.ScaledDiagonalProduct(1e-12);
  result.t = gsl_cdf_tdist_Pinv(1.0 - 0.5 * (1.0 - options.level), dof);
  // A coordinate may have degrees of freedom of its own (a shared parameter of a global fit, whose
  // weights are estimated); the others take those of the residuals.
  std::vector<double> t(p, result.t);
  for (std::size_t j = 0; j < p && j < dofOf.size(); ++j)
    if (dofOf[j] > 0.0) t[j] = gsl_cdf_tdist_Pinv(1.0 - 0.5 * (1.0 - options.level), dofOf[j]);
  if (result.identifiable) {
    Asymptotic(space, normal, best, t, result);
    BoundsHolding(space, normal, best, result);
  } else {
    for (Estimate& e : result.estimates) e.boundHolds = e.atBound;
  }

  // Profile intervals: P(θ_j) ≤ S_min (1 + t² / (m − p)), that is sqrt(P − S_min) ≤ t s, P and S_min
  // weighted alike, with the weights held at the estimate along every profile. When the data
  // cannot tell the parameters apart, one follows another along a valley of S, so none is bounded: every
  // interval is open at both ends rather than numbers that look measured.
  if (!options.profiles) return;

  // The other valleys of S the profiles look into: a given start, and the estimate from the other start
  // where it is not this one.
  std::vector<std::vector<double>> valleys;
  if (lookIntoValleys && options.start.size() == p) valleys.push_back(options.start);
  if (lookIntoValleys && estimation.otherMinimum.size() == p && estimation.otherMinimum != best.theta)
    valleys.push_back(estimation.otherMinimum);
  // A fit whose S is flat far out (a signal's, where K leaves the titration's range) profiles with the
  // estimate as a valley of its own: each point starts from the nearer of the last and the last within
  // the threshold, and one that rises past the threshold is tried again from the estimate, so that a
  // profile that strayed onto a plateau does not stay there.
  if (options.profileFromEstimate) valleys.push_back(best.theta);
  struct End {
    std::size_t j;
    int side;
    IntervalEnd end;
    Point lower;
  };
  std::vector<End> ends;
  for (std::size_t j : profiled) {
    const models::Parameter& parameter = space.Parameter(j);
    Estimate& e = result.estimates[j];
    e.profiled = true;
    e.profile = Interval{IntervalEnd{parameter.low, true}, IntervalEnd{parameter.high, true}};
    if (result.identifiable) ends.insert(ends.end(), {End{j, 0, {}, {}}, End{j, 1, {}, {}}});
  }
  // Each end is searched from the estimate on residuals of its own, as they stand there, so that no end
  // depends on another: they are searched side by side where the options give threads, and are the same
  // on any number of them.
  const auto search = [&](std::size_t k) {
    End& end = ends[k];
    const std::unique_ptr<Residuals> own = res.Clone();
    end.end = ProfileEnd(*own, space, best, end.j, end.side, t[end.j], result.estimates[end.j].se,
                         t[end.j] * result.residualSd, &end.lower, valleys);
  };
  if (options.pool != nullptr) {
    options.pool->ParallelFor(ends.size(), options.threads, search);
  } else {
    for (std::size_t k = 0; k < ends.size(); ++k) search(k);
  }
  for (End& end : ends) {
    Interval& interval = result.estimates[end.j].profile;
    (end.side == 0 ? interval.low : interval.high) = end.end;
    // The lowest point below the estimate any profile found, the first of equals.
    KeepLower(lower, std::move(end.lower));
  }
}

// The fit of `res` over `space` from the model's start and options.start, or from options.start alone
// with StartFrom::GivenOnly, into `result`, whose counts are set: the estimates, their intervals (the
// profiles of `profiled`, in that order) and the restarts from a lower point a profile found.
void Fit(Residuals& res, const CoordinateSpace& space, std::span<const std::size_t> profiled,
         std::span<const double> dof, const FitOptions& options, StartFrom from, FitResult& result) {
  // A fit from its given start alone has no other valley of S to look into.
  const bool valleys = from == StartFrom::ModelAndGiven;
  Point lower;
  const Estimation estimation = EstimateParameters(res, space, options.maxIterations, options.errors,
                                                   options.start, from, options.pool, options.threads);
  Conclude(profiled, dof, valleys, space, res, estimation, options, result, lower);
  // A profile that went below the estimate's sum found a better minimum than the solver: the fit starts
  // again from there, a few times at most (each time lower, so it cannot cycle).
  constexpr int kRestarts = 3;
  for (int restart = 0; restart < kRestarts && !lower.theta.empty(); ++restart) {
    const std::vector<double> again = std::move(lower.theta);
    lower = Point{};
    Conclude(profiled, dof, valleys, space, res,
             EstimateParameters(res, space, options.maxIterations, options.errors, again, StartFrom::GivenOnly),
             options, result, lower);
  }
}

// The record before the fit: its counts and options, with room for p estimates.
FitResult Begin(const FitOptions& options, std::size_t p, std::size_t pairs, std::size_t points) {
  // GSL's default error handler aborts the process; the fit checks every status itself.
  gsl_set_error_handler_off();
  if (!(options.level > 0.0 && options.level < 1.0))
    throw std::invalid_argument("the confidence level of a fit must lie between 0 and 1");
  FitResult result;
  result.level = options.level;
  result.errors = options.errors;
  result.pairs = pairs;
  result.pointsUsed = points;
  result.estimates.resize(p);
  result.correlation = Identity(p);
  return result;
}

}  // namespace

FitResult FitModel(const models::BindingModel& model, const FitData& data, const FitOptions& options) {
  const CoordinateSpace space(model.Parameters());
  FitResult result = Begin(options, space.size(), data.pairs, data.lnNu.size());
  result.model = &model;
  // At least one degree of freedom is left for the residuals' variance.
  if (result.pointsUsed < space.size() + 1) return result;
  Residuals res(model, data);
  Fit(res, space, model.ReadingOrder(), {}, options, StartFrom::ModelAndGiven, result);
  if (options.bootstrapReplications > 0) Bootstrap(model, space, data, options, result);
  return result;
}

FitResult FitGroups(const models::BindingModel& model, const GroupedFit& layout, const FitOptions& options) {
  const CoordinateSpace space(layout.parameters);
  std::size_t pairs = 0, points = 0;
  for (const Group& group : layout.groups) {
    pairs += group.data.pairs;
    points += group.data.lnNu.size();
  }
  FitResult result = Begin(options, space.size(), pairs, points);
  if (options.start.size() != space.size())
    throw std::invalid_argument("a fit of several titrations needs a start for every coordinate");
  if (result.pointsUsed < space.size() + 1) return result;
  Residuals res(model, layout.groups, space.size());
  Fit(res, space, layout.profiled, layout.dof, options, StartFrom::GivenOnly, result);
  return result;
}

FitResult FitResidualsOf(const models::BindingModel& model, Residuals& res, std::size_t pairs, const FitOptions& options) {
  const CoordinateSpace space(model.Parameters());
  FitResult result = Begin(options, space.size(), pairs, res.size());
  result.model = &model;
  if (options.start.size() != space.size())
    throw std::invalid_argument("a fit of residuals of its own needs a start for every coordinate");
  if (result.pointsUsed < space.size() + 1) return result;
  Fit(res, space, model.ReadingOrder(), {}, options, StartFrom::GivenOnly, result);
  return result;
}

}  // namespace orvalen::fit
