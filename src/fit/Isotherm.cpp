#include "fit/Isotherm.h"

#include <algorithm>
#include <limits>

namespace orvalen::fit {
namespace {

// ln(1 + e^a) without overflow.
double SoftPlus(double a) { return a > 0.0 ? a + std::log1p(std::exp(-a)) : std::log1p(std::exp(a)); }

}  // namespace

// The equation is solved in y = ln ν:
//   F(y) = y − ln L − ln K − n ln(1 − nν) + (n − 1) ln(1 − (n − 1)ν) = 0.
// F rises from −∞ to +∞ on (−∞, −ln n) with dF/dy ≥ 1, so the root is unique. Newton steps are kept inside
// the bracket known so far; a step that would leave it is replaced by bisection. A point with F > 0 closes
// the bracket from above; the first point with F < 0 closes it from below, so bisection always has two
// finite ends when it is needed.
BoundDensity SolveBoundDensity(double lnL, double lnK, double n, double guess) {
  const double lnKL = lnK + lnL;
  const double m = n - 1.0;
  if (!std::isfinite(lnKL) || !std::isfinite(n) || !(n >= 1.0)) return BoundDensity{NAN, NAN, NAN};
  // ν ≤ KL (the bracketed factor is at most 1) and ν < 1/n.
  double yHigh = std::min(-std::log(n), lnKL);
  double yLow = -std::numeric_limits<double>::infinity();
  // For n = 1 the root is KL/(1 + KL) exactly; it is a fair start for every n.
  double y = std::isfinite(guess) ? guess : lnKL - SoftPlus(lnKL + std::log(n));
  if (!(y < yHigh)) y = yHigh - 1e-3;

  double nu = 0.0, s = 1.0, q = 1.0;
  for (int iteration = 0; iteration < 200; ++iteration) {
    nu = std::exp(y);
    s = 1.0 - n * nu;
    q = 1.0 - m * nu;
    if (!(s > 0.0)) {
      // Past the saturation of the lattice in floating point: the root lies below.
      yHigh = y;
      y = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : yHigh - 1e-3;
      continue;
    }
    const double F = y - lnKL - n * std::log1p(-n * nu) + m * std::log1p(-m * nu);
    if (F == 0.0) break;
    if (F > 0.0) yHigh = std::min(yHigh, y);
    else yLow = std::max(yLow, y);
    const double slope = 1.0 + n * n * nu / s - m * m * nu / q;
    const double step = F / slope;
    double next = y - step;
    if (next == y) break;  // settled to the last bit
    if (!(next > yLow && next < yHigh)) next = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : yHigh - 1.0;
    const bool settled = std::abs(next - y) <= 1e-15 * std::max(1.0, std::abs(y)) ||
                         yHigh - yLow <= 4e-16 * std::max(1.0, std::abs(y));
    y = next;
    if (settled) break;
  }
  nu = std::exp(y);
  s = 1.0 - n * nu;
  if (!(s > 0.0) && std::isfinite(y)) {
    // The last rounding can land on 1/n itself; the largest y below it keeps the root in the domain.
    while (!(s > 0.0) && y > -1e300) {
      y = std::nextafter(y, -std::numeric_limits<double>::infinity());
      nu = std::exp(y);
      s = 1.0 - n * nu;
    }
  }
  q = 1.0 - m * nu;
  // Implicit-function derivatives: dy/dθ = −(∂F/∂θ) / (∂F/∂y).
  const double Fy = 1.0 + n * n * nu / s - m * m * nu / q;
  const double Fn = -std::log1p(-n * nu) + n * nu / s + std::log1p(-m * nu) - m * nu / q;
  BoundDensity root;
  root.lnNu = y;
  root.dLnNuDLnK = 1.0 / Fy;
  root.dLnNuDn = -Fn / Fy;
  return root;
}

}  // namespace orvalen::fit
