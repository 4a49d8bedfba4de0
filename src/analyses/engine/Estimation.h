#pragma once
// The estimates of a fit: from the model's start to the least-squares minimum.
#include <span>
#include <vector>

#include "analyses/engine/Coordinates.h"
#include "analyses/engine/ErrorModel.h"
#include "analyses/engine/Residuals.h"

namespace orvalen {
class ThreadPool;
}

namespace orvalen::fit {

struct Estimation {
  Point best;                    // the estimates' coordinates, with S there
  int iterations = 0;            // the solver's iterations and the refinement's steps
  bool solverSucceeded = false;  // the solver met its own convergence tests
  bool atBound = false;          // some estimate lies at a bound of its parameter
  int passes = 1;                // least-squares fits with the weights of the last one's estimate
  bool weightsSettled = true;    // the last pass moved no coordinate beyond 1E-9 (bound-only: no weights)
  // Made from two starts: the estimate of the start not kept, a second valley of S (empty otherwise).
  std::vector<double> otherMinimum;
};

// The model's start, the trust-region solver from it, the better of the two kept; an estimate near a
// bound is tried at the bound itself with the others minimised there; with none at a bound, the
// refinement in the coordinates. Under an error model with weights, the start is found unweighted, then
// the fit is repeated with the weights at the last estimate until they no longer move it (iteratively
// reweighted least squares); the residuals keep the weights of the last pass. With a given start
// (`start`, empty for none) the fit is made from both starts and the estimate of the lower sum kept, or,
// with StartFrom::GivenOnly, from the given start alone. Leaves the residuals at the estimate. The two
// starts' descents are made side by side on up to `threads` of `pool` when given, with the same result.
enum class StartFrom { ModelAndGiven, GivenOnly };
Estimation EstimateParameters(Residuals& res, const CoordinateSpace& space, int maxIterations,
                              const ErrorModel& errors = {}, std::span<const double> start = {},
                              StartFrom from = StartFrom::ModelAndGiven, ThreadPool* pool = nullptr,
                              unsigned threads = 0);

}  // namespace orvalen::fit
