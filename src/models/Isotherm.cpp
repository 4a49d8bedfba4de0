#include "models/Isotherm.h"

#include <algorithm>
#include <limits>

namespace orvalen::models {
namespace {

// ln(1 + e^a) without overflow.
double SoftPlus(double a) { return a > 0.0 ? a + std::log1p(std::exp(-a)) : std::log1p(std::exp(a)); }

}  // namespace

// The equation is solved in y = ln ν:
//   F(y) = y − ln L − ln K − n ln(1 − nν) + (n − 1) ln(1 − (n − 1)ν) = 0.
// F rises from −∞ to +∞ on (−∞, −ln n) with F' ≥ 1, so the root is unique. Halley steps (F'' is cheap
// here: F' = 1 + n²ν/s − m²ν/q and F'' = n²ν/s² − m²ν/q², with s = 1 − nν, q = 1 − mν, m = n − 1) are
// kept inside the bracket known so far; a step that would leave it is replaced by bisection. A point with
// F > 0 closes the bracket from above, the first with F < 0 from below, so bisection always has two
// finite ends when it is needed.
BoundDensity SolveBoundDensity(double lnL, double lnK, double n, double guess) {
  const double lnKL = lnK + lnL;
  const double m = n - 1.0;
  if (!std::isfinite(lnKL) || !std::isfinite(n) || !(n >= 1.0)) return BoundDensity{NAN, NAN, NAN};
  // ν ≤ KL (the bracketed factor is at most 1) and ν < 1/n. At low saturation the root lies within
  // rounding of ln KL, so that end is widened a little to let a step land on it.
  double yHigh = std::min(-std::log(n), lnKL + 1e-9);
  double yLow = -std::numeric_limits<double>::infinity();
  // For n = 1 the root is KL/(1 + KL) exactly; it is a fair start for every n.
  double y = std::isfinite(guess) ? guess : lnKL - SoftPlus(lnKL + std::log(n));
  if (!(y < yHigh)) y = yHigh - 1e-3;

  for (int iteration = 0; iteration < 200; ++iteration) {
    const double nu = std::exp(y);
    const double s = 1.0 - n * nu;
    if (!(s > 0.0)) {
      // Past the saturation of the lattice in floating point: the root lies below.
      yHigh = y;
      y = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : yHigh - 1e-3;
      continue;
    }
    const double q = 1.0 - m * nu;
    const double ls = std::log1p(-n * nu), lq = std::log1p(-m * nu);
    const double F = y - lnKL - n * ls + m * lq;
    const double a = n * n * nu / s, b = m * m * nu / q;
    const double F1 = 1.0 + a - b;
    const double F2 = a / s - b / q;
    if (F > 0.0) yHigh = std::min(yHigh, y);
    else if (F < 0.0) yLow = std::max(yLow, y);
    const double newton = F / F1;
    const double denominator = 1.0 - 0.5 * newton * F2 / F1;
    const double step = denominator > 0.5 ? newton / denominator : newton;
    double next = y - step;
    // Halley's error after a step is of the order of the step cubed (on the scale of 1 − nν).
    bool settled = F == 0.0 || std::abs(step) <= 1e-6 * std::min(1.0, s);
    if (!settled && !(next > yLow && next < yHigh)) {
      next = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : yHigh - 1.0;
      settled = yHigh - yLow <= 4e-16 * std::max(1.0, std::abs(y));
    }
    if (settled) {
      // The values at the root follow from those at y to first order in the last step, which is far
      // below their rounding.
      const double d = next - y;
      const double nuR = nu * (1.0 + d + 0.5 * d * d);
      double sR = 1.0 - n * nuR;
      if (!(sR > 0.0)) {
        // The step would reach 1/n in floating point: stay at y, a rounding below the root.
        next = y;
        sR = s;
      }
      const double nuAt = next == y ? nu : nuR;
      const double qR = 1.0 - m * nuAt;
      const double lsR = next == y ? ls : ls - (n * nu / s) * d;
      const double lqR = next == y ? lq : lq - (m * nu / q) * d;
      const double Fy = 1.0 + n * n * nuAt / sR - m * m * nuAt / qR;
      const double Fn = -lsR + n * nuAt / sR + lqR - m * nuAt / qR;
      return BoundDensity{next, 1.0 / Fy, -Fn / Fy};
    }
    y = next;
  }
  // The bracket has shrunk to rounding without a settled step (it does not happen for finite inputs).
  const double nu = std::exp(y), s = 1.0 - n * nu, q = 1.0 - m * nu;
  const double Fy = 1.0 + n * n * nu / s - m * m * nu / q;
  const double Fn = -std::log1p(-n * nu) + n * nu / s + std::log1p(-m * nu) - m * nu / q;
  return BoundDensity{y, 1.0 / Fy, -Fn / Fy};
}

}  // namespace orvalen::models
