#include "analyses/engine/Estimation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analyses/engine/Minimise.h"
#include "analyses/engine/TrustRegion.h"
#include "platform/ThreadPool.h"

namespace orvalen::fit {
namespace {

// The model's start, with the refinements it asks for run on these residuals, each from roots started
// from the data; the residuals are left at the start.
Point ModelStart(Residuals& res, const CoordinateSpace& space) {
  const models::Refine refine = [&res, &space](std::vector<double> theta, std::span<const std::size_t> free,
                                               double relative, int steps) {
    res.StartFromData(theta);
    Point p = MinimiseOver(res, space, Point{std::move(theta), 0.0}, free, relative, steps);
    return models::Refined{std::move(p.theta), p.S};
  };
  models::Refined start = res.model().Start(models::StartData{res.lnNu(), res.lnL()}, refine);
  // S stays the refinement's own: evaluated again here, from other roots, it could differ in its last
  // bit, and the choice between start and solver below with it.
  res.Evaluate(start.theta);
  return Point{std::move(start.theta), start.S};
}

// From `start`: the solver, the better of the two kept; an estimate near a bound tried at the bound;
// the refinement.
Estimation Descend(Residuals& res, const CoordinateSpace& space, const Point& start, int maxIterations) {
  const SolverOutcome solved = SolveTrustRegion(res, space, start, maxIterations);
  Estimation e;
  e.best = solved.point.S <= start.S ? solved.point : start;
  e.iterations = solved.iterations;
  e.solverSucceeded = solved.success;
  // A coordinate within 1 % of its range from a bound: the solver's unbounded image of it flattens out
  // there and may stop short, so the bound itself, with the other parameters minimised at it, is taken
  // when it is no worse.
  for (std::size_t j = 0; j < space.size(); ++j) {
    if (!space.Bounded(j)) continue;
    const std::vector<std::size_t> others = space.AllBut(j);
    for (double bound : {space.Low(j), space.High(j)}) {
      if (std::abs(e.best.theta[j] - bound) > 0.01 * (space.High(j) - space.Low(j))) continue;
      Point there = e.best;
      there.theta[j] = bound;
      const Point atBound = MinimiseOver(res, space, std::move(there), others);
      if (atBound.S <= e.best.S) e.best = atBound;
    }
  }
  for (std::size_t j = 0; j < space.size(); ++j) e.atBound = e.atBound || space.AtBound(j, e.best.theta[j]);
  // An estimate at a bound was minimised over the others at the bound itself; the refinement moves every
  // coordinate, so it is for estimates inside the bounds only.
  if (!e.atBound) e.best = Polish(res, space, e.best, maxIterations - e.iterations, e.iterations);
  e.best.S = res.Evaluate(e.best.theta);
  return e;
}

// True when no coordinate moved by more than 1E-9 of itself (of 1, for one near 0): the weights at the
// two points differ by far less than the estimate's own standard error, which is at least a thousand
// times larger for any titration the fit can tell anything of.
bool Settled(const std::vector<double>& before, const std::vector<double>& after) {
  for (std::size_t j = 0; j < before.size(); ++j)
    if (!(std::abs(after[j] - before[j]) <= 1e-9 * std::max(1.0, std::abs(before[j])))) return false;
  return true;
}

// The estimate from one start: the descent, and under an error model with weights the passes that
// weigh the residuals at the last estimate until they settle.
Estimation FromStart(Residuals& res, const CoordinateSpace& space, const Point& start, int maxIterations,
                     const ErrorModel& errors) {
  if (!res.Weighs(errors)) return Descend(res, space, start, maxIterations);
  // The weights change little from one estimate to the next (they follow the slopes of the roots), so
  // the passes contract fast: four settle the median titration of the validation sets and eleven the
  // slowest, so 30 is a limit that only a fit which cannot settle meets.
  constexpr int kPasses = 30;
  res.WeighAt(errors, start.theta);
  Estimation e = Descend(res, space, Point{start.theta, Dot(res.r(), res.r())}, maxIterations);
  int iterations = e.iterations;
  bool settled = false;
  int pass = 1;
  for (; pass < kPasses && !settled; ++pass) {
    const std::vector<double> before = e.best.theta;
    res.WeighAt(errors, before);
    e = Descend(res, space, Point{before, Dot(res.r(), res.r())}, maxIterations);
    iterations += e.iterations;
    settled = Settled(before, e.best.theta);
  }
  e.iterations = iterations;
  e.passes = pass;
  e.weightsSettled = settled;
  return e;
}

}  // namespace

Estimation EstimateParameters(Residuals& res, const CoordinateSpace& space, int maxIterations,
                              const ErrorModel& errors, std::span<const double> given, StartFrom from,
                              ThreadPool* pool, unsigned threads) {
  const bool hasGiven = given.size() == space.size();
  const auto fromGivenStart = [&](Residuals& on) {
    on.StartFromData(given);
    const Point start{std::vector<double>(given.begin(), given.end()), on.Evaluate(given)};
    return FromStart(on, space, start, maxIterations, errors);
  };
  if (from == StartFrom::GivenOnly) return fromGivenStart(res);
  if (!hasGiven) return FromStart(res, space, ModelStart(res, space), maxIterations, errors);
  // Both starts are descended from and the lower estimate kept: which start is the better one shows only
  // at the end, under the weights of each estimate (a model's start in another valley can have the lower
  // unweighted sum and still end above the given start's estimate). Each descent starts its roots from the
  // data on unweighted residuals, so neither depends on the other: the given start's is made on residuals
  // of its own, beside the model's on these.
  Estimation fromGiven, fromModel;
  const std::unique_ptr<Residuals> own = res.Clone();
  const auto descend = [&](std::size_t k) {
    if (k == 0)
      fromModel = FromStart(res, space, ModelStart(res, space), maxIterations, errors);
    else
      fromGiven = fromGivenStart(*own);
  };
  if (pool != nullptr) {
    pool->ParallelFor(2, threads, descend);
  } else {
    descend(1);
    descend(0);
  }
  if (fromModel.best.S <= fromGiven.best.S) {
    fromModel.iterations += fromGiven.iterations;
    fromModel.otherMinimum = fromGiven.best.theta;
    return fromModel;
  }
  fromGiven.otherMinimum = fromModel.best.theta;
  // The residuals are left at the estimate kept, with its weights.
  fromGiven.iterations += fromModel.iterations;
  if (!res.Weighs(errors))
    fromGiven.best.S = res.Evaluate(fromGiven.best.theta);
  else {
    res.WeighAt(errors, fromGiven.best.theta);
    fromGiven.best.S = Dot(res.r(), res.r());
  }
  return fromGiven;
}

}  // namespace orvalen::fit
