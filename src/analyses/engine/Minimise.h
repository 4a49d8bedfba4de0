#pragma once
// Gauss–Newton minimisation of the sum of squares on the isotherm: over some of the parameters with the
// others held (the start's refinements, the estimates at a bound, every profile), and over all of them
// in the coordinates themselves (the refinement after the solver).
#include <cstddef>
#include <span>

#include "analyses/engine/Coordinates.h"
#include "analyses/engine/Residuals.h"

namespace orvalen::fit {

// Minimises S over the parameters `free` with the others held: Gauss–Newton steps over them, each halved
// until S does not rise, until the decrease a step promises is below `relative` of S, at most `maxSteps`
// steps. A bounded coordinate is kept within its bounds. On return the residuals are those of the point
// returned. By default the minimum is taken to 1E-12 of S, near the rounding of a sum of squares, and
// 50 steps are far more than Gauss–Newton needs from a point close by, as a profile's next point is.
Point MinimiseOver(Residuals& res, const CoordinateSpace& space, Point p, std::span<const std::size_t> free,
                   double relative = 1e-12, int maxSteps = 50);

// Gauss–Newton steps over every parameter in the coordinates themselves, each taken only when S does not
// rise and the point stays strictly inside the bounds: they take an estimate inside the bounds to full
// precision, which the solver's unbounded coordinates may not near a bound. From the solver's estimate
// the steps converge quadratically, so a few reach rounding: at most 8 and at most `maxSteps`, each
// counted in `steps`. Leaves the residuals at the point returned.
Point Polish(Residuals& res, const CoordinateSpace& space, Point p, int maxSteps, int& steps);

}  // namespace orvalen::fit
