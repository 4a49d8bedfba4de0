#pragma once
// The estimates of a fit: from the model's start to the least-squares minimum.
#include "analyses/engine/Coordinates.h"
#include "analyses/engine/Residuals.h"

namespace orvalen::fit {

struct Estimation {
  Point best;                    // the estimates' coordinates, with S there
  int iterations = 0;            // the solver's iterations and the refinement's steps
  bool solverSucceeded = false;  // the solver met its own convergence tests
  bool atBound = false;          // some estimate lies at a bound of its parameter
};

// The model's start, the trust-region solver from it, the better of the two kept; an estimate near a
// bound is tried at the bound itself with the others minimised there; with none at a bound, the
// refinement in the coordinates. Leaves the residuals at the estimate.
Estimation EstimateParameters(Residuals& res, const CoordinateSpace& space, int maxIterations);

}  // namespace orvalen::fit
