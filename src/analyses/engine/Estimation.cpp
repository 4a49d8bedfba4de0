#include "analyses/engine/Estimation.h"

#include <cmath>

#include "analyses/engine/Minimise.h"
#include "analyses/engine/TrustRegion.h"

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

}  // namespace

Estimation EstimateParameters(Residuals& res, const CoordinateSpace& space, int maxIterations) {
  const Point start = ModelStart(res, space);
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

}  // namespace orvalen::fit
