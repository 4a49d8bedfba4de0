#include "analyses/engine/Minimise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/engine/NormalEquations.h"

namespace orvalen::fit {
namespace {

// The Levenberg–Marquardt step −(N + λ diag N)⁻¹ g over the free parameters of `normal`: λ = 0 is the
// Gauss–Newton step, a large λ a short step down the gradient scaled by the diagonal.
std::vector<double> DampedStep(const NormalEquations& normal, double lambda) {
  const std::size_t n = normal.size();
  std::vector<double> a(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) a[i * n + j] = normal.N(i, j) + (i == j ? lambda * normal.N(i, i) : 0.0);
  const double det = Determinant(a, n);
  const std::vector<double> adj = Adjugate(a, n);
  std::vector<double> step(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j) s += adj[i * n + j] * normal.g(j);
    step[i] = -s / det;
  }
  return step;
}

}  // namespace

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
    // A Gauss–Newton step that raises S is damped, Levenberg–Marquardt's way, with λ from 1E-3 up by
    // tenfold: in a narrow curved valley (n against ω at a held K) the step turns down the valley
    // rather than shrinking across it, where halving it zig-zagged for every step allowed. λ = 1E12
    // leaves a step of 1E-12 of the gradient's: one still raising S means the point is a minimum to
    // rounding.
    double lambda = 0.0;
    for (int retry = 0; retry < 17; ++retry) {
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
      lambda = lambda == 0.0 ? 1e-3 : 10.0 * lambda;
      step = DampedStep(normal, lambda);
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
