#pragma once
// Profile-likelihood intervals: the values of one parameter at which S, minimised over all the others,
// rises to its threshold.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "analyses/engine/Coordinates.h"
#include "analyses/engine/FitResult.h"
#include "analyses/engine/Residuals.h"

namespace orvalen::fit {

// The profile interval of parameter j about the estimate `best`: the coordinates where
// sqrt(P(θ_j) − S_min) reaches `target`, P the profile, on the parameter's own scale. The search starts
// with a step of t·se (se the coordinate's standard error) and ends at the coordinate's bounds or, on
// an unbounded one, 40 from the estimate; an end not reached there is open, at the parameter's bound.
// A profile that passes through a point below the estimate's sum (by more than kBelowTheEstimate of it,
// and by more than rounding of the residuals could, (1E-12)² a point) shows that the estimate is not the
// minimum: the lowest such point is kept in `lower`, when given. `valleys` are points where S may have
// valleys of its own (a fit's given start, the estimate from its other start). With them each point of
// the profile starts from the nearer of the last point and the last one within the threshold; where it
// rises past the threshold, the minimum from each valley is taken when lower; and where the profile at a
// valley's value of the parameter lies within the threshold beyond an end, the interval takes it in and
// ends past it.
constexpr double kBelowTheEstimate = 1e-9;
// Takes `found` (a profile's point below the estimate, or none) as `lowest` when it is the lower: of
// equals, the one already kept.
inline void KeepLower(Point& lowest, Point&& found) {
  if (!found.theta.empty() && (lowest.theta.empty() || found.S < lowest.S)) lowest = std::move(found);
}
Interval ProfileInterval(Residuals& res, const CoordinateSpace& space, const Point& best, std::size_t j,
                         double t, double se, double target, Point* lower = nullptr,
                         std::span<const std::vector<double>> valleys = {});
// One end of that interval, side 0 the low end and 1 the high, searched from the estimate; `res` are the
// residuals as they stand at the estimate, and are left where the search ended. ProfileInterval searches
// each end so, on a copy of `res` of its own, and leaves `res` as it was.
IntervalEnd ProfileEnd(Residuals& res, const CoordinateSpace& space, const Point& best, std::size_t j, int side,
                       double t, double se, double target, Point* lower = nullptr,
                       std::span<const std::vector<double>> valleys = {});

}  // namespace orvalen::fit
