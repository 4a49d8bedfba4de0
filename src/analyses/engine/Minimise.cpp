#include "analyses/engine/Minimise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/engine/NormalEquations.h"

namespace orvalen::fit {

Point MinimiseOver(Residuals& res, const CoordinateSpace& space, Point p, std::span<const std::size_t> free,
                   double relative, int maxSteps) {
  p.S = res.Evaluate(p.theta);
  if (free.empty()) return p;
  for (int iteration = 0; iteration < maxSteps; ++iteration) {
    // A coordinate held at its bound by a step that would take it beyond stays there, and the step is
    // over the others: clamped instead, the step would keep promising the decrease beyond the bound and
    // creep along it.
    std::vector<std::size_t> over(free.begin(), free.end());
    NormalEquations normal(res, over);
    std::vector<double> step;
    for (;;) {
      if (!(normal.Determinant() > 0.0)) break;
      step = normal.Step();
      std::size_t held = over.size();
      for (std::size_t k = 0; k < over.size() && held == over.size(); ++k) {
        const std::size_t j = over[k];
        if ((p.theta[j] == space.Low(j) && step[k] < 0.0) || (p.theta[j] == space.High(j) && step[k] > 0.0)) held = k;
      }
      if (held == over.size() || over.size() == 1) break;
      over.erase(over.begin() + static_cast<std::ptrdiff_t>(held));
      normal = NormalEquations(res, over);
    }
    if (!(normal.Determinant() > 0.0)) break;
    if (normal.DecreasePromised() <= relative * p.S) break;
    bool moved = false;
    // 40 halvings take a step below 1E-12 of its length: a step that far down still raising S means
    // the point is a minimum to rounding.
    for (int halving = 0; halving < 40; ++halving) {
      Point q = p;
      for (std::size_t k = 0; k < over.size(); ++k) {
        const std::size_t j = over[k];
        q.theta[j] = std::clamp(p.theta[j] + step[k], space.Low(j), space.High(j));
      }
      if (q.theta == p.theta) break;
      q.S = res.Evaluate(q.theta);
      if (q.S <= p.S) {
        p = std::move(q);
        moved = true;
        break;
      }
      for (double& s : step) s *= 0.5;
    }
    if (!moved) {
      res.Evaluate(p.theta);
      break;
    }
  }
  return p;
}

Point Polish(Residuals& res, const CoordinateSpace& space, Point p, int maxSteps, int& steps) {
  const std::vector<std::size_t> all = space.All();
  for (int iteration = 0; iteration < std::min(8, maxSteps); ++iteration) {
    ++steps;
    p.S = res.Evaluate(p.theta);
    const NormalEquations normal(res, all);
    // A determinant below 1E-14 of the product of the diagonal leaves the step to rounding: the columns
    // of the Jacobian are parallel to the precision of their sums.
    if (!(normal.Determinant() > normal.ScaledDiagonalProduct(1e-14))) break;
    const std::vector<double> step = normal.Step();
    Point q{p.theta, 0.0};
    for (std::size_t j = 0; j < step.size(); ++j) q.theta[j] = p.theta[j] + step[j];
    if (!space.Inside(q.theta)) break;
    const double Sq = res.Evaluate(q.theta);
    if (!(Sq <= p.S)) break;
    // A step below 1E-14 of a coordinate (or of 1 for one near 0) is at the rounding of a double: the
    // point is as precise as it gets.
    bool small = true;
    for (std::size_t j = 0; j < step.size(); ++j)
      small = small && std::abs(step[j]) < 1e-14 * std::max(1.0, std::abs(p.theta[j]));
    p = Point{std::move(q.theta), Sq};
    if (small) break;
  }
  p.S = res.Evaluate(p.theta);
  return p;
}

}  // namespace orvalen::fit
