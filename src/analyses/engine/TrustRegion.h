#pragma once
// The least-squares solver of the fits: GSL's trust-region method in coordinates without bounds.
#include "analyses/engine/Coordinates.h"
#include "analyses/engine/Residuals.h"

namespace orvalen::fit {

struct SolverOutcome {
  Point point;           // where the solver stopped, with S evaluated there
  int iterations = 0;    // the solver's iterations
  bool success = false;  // the solver's own convergence tests were met
};

// Levenberg–Marquardt in a trust region (Moré's scaling, no geodesic acceleration) from `start`, in the
// model's coordinates with each bounded one replaced by its unbounded image. Leaves the residuals at the
// point it returns.
SolverOutcome SolveTrustRegion(Residuals& res, const CoordinateSpace& space, const Point& start, int maxIterations);

}  // namespace orvalen::fit
