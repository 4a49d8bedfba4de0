// The cooperative model in double precision, for the fits: the bound amount at a free ligand with its
// gradient, and the start.
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "models/Cooperative.h"
#include "models/CooperativeShape.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::models {
namespace {

using Complex = std::complex<double>;

// The complex step: small enough that its square vanishes beside any value, so the imaginary part of
// f(x + ih) is h f'(x) to rounding, with no difference of nearly equal numbers.
constexpr double kStep = 1e-30;

// G = ln(ν/L) − ln K at ν, and its derivative by ln ν, which each Newton step needs.
struct Shape {
  double G, dLnNu;
};

Shape ShapeAt(double lnNu, double n, double lnOmega) {
  const double omega = std::exp(lnOmega);
  return {CooperativeLogShape<double>(std::exp(lnNu), n, omega),
          CooperativeLogShape<Complex>(std::exp(Complex(lnNu, kStep)), n, omega).imag() / kStep};
}

// At the root: ∂y/∂θ = ∂(ln K + G)/∂θ / F'(y), F'(y) = 1 − ∂G/∂ln ν.
void Gradient(double lnNu, double n, double lnOmega, double slope, std::span<double> gradient) {
  const double nu = std::exp(lnNu), omega = std::exp(lnOmega);
  const double dN = CooperativeLogShape<Complex>(nu, Complex(n, kStep), omega).imag() / kStep;
  const double dLnOmega = CooperativeLogShape<Complex>(nu, n, std::exp(Complex(lnOmega, kStep))).imag() / kStep;
  gradient[Cooperative::kK] = 1.0 / slope;
  gradient[Cooperative::kN] = dN / slope;
  gradient[Cooperative::kOmega] = dLnOmega / slope;
}

}  // namespace

// The root in y = ln ν of F(y) = y − ln L − ln K − G(e^y), which rises from −∞ to +∞ on (−∞, −ln n):
// Newton steps kept inside the bracket known so far, bisection otherwise; the gradient by the implicit
// function theorem at the root.
double Cooperative::SolveLnNu(double lnL, std::span<const double> theta, double guess,
                              std::span<double> gradient) const {
  const double lnKL = theta[kK] + lnL, n = theta[kN], lnOmega = theta[kOmega];
  if (!std::isfinite(lnKL) || !(n >= 1.0) || !std::isfinite(n) || !std::isfinite(lnOmega)) {
    for (double& g : gradient) g = NAN;
    return NAN;
  }
  double yLow = -std::numeric_limits<double>::infinity(), yHigh = -std::log(n);
  // ν never exceeds what a lattice of single, independent sites would bind at ωKL: a fair start.
  double y = std::isfinite(guess) && guess < yHigh ? guess : std::min(lnKL, yHigh - 1e-3);
  for (int iteration = 0; iteration < 300; ++iteration) {
    if (!(1.0 - n * std::exp(y) > 0.0)) {
      // Past a full lattice in floating point: the root lies below.
      yHigh = y;
      y = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : yHigh - 1e-3;
      continue;
    }
    const Shape s = ShapeAt(y, n, lnOmega);
    const double F = y - lnKL - s.G;
    const double slope = 1.0 - s.dLnNu;
    if (F > 0.0) yHigh = std::min(yHigh, y);
    if (F < 0.0) yLow = std::max(yLow, y);
    double next = y - F / slope;
    const bool settled = F == 0.0 || std::abs(next - y) <= 1e-15 * std::max(1.0, std::abs(y)) ||
                         yHigh - yLow <= 4e-16 * std::max(1.0, std::abs(y));
    if (settled) {
      Gradient(y, n, lnOmega, slope, gradient);
      return y;
    }
    if (!(next > yLow && next < yHigh) || !(slope > 0.0))
      next = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : std::min(y, yHigh) - 1.0;
    y = next;
  }
  Gradient(y, n, lnOmega, 1.0 - ShapeAt(y, n, lnOmega).dLnNu, gradient);
  return y;
}

// ln K and ln L enter the isotherm only as ln KL: the slope in ln L is that in ln K, 1 / F'(y).
double Cooperative::SlopeInLnL(double, std::span<const double> theta, double lnNu) const {
  return 1.0 / (1.0 - ShapeAt(lnNu, theta[kN], theta[kOmega]).dLnNu);
}

double Cooperative::LnNuCeiling(std::span<const double> theta) const { return -std::log(theta[kN]); }

// The non-cooperative model's own start, taken at ω = 1 (where the two isotherms are one), refined over
// ln K and n; then a scan of ln ω over its range, a quarter of a decade at a time, each refined over ln K
// and n, and the best kept. Held at a wrong ω the best n can lie in another valley of S than the true
// one, from which the solver does not climb out: a scan a decade apart left ω = 30 at 10 and n = 2.4 at
// 1.3 on exact data.
Refined Cooperative::Start(const StartData& data, const Refine& refine) const {
  const auto withOmega = [](const std::vector<double>& nonCooperative, double lnOmega) {
    std::vector<double> theta(3);
    theta[kK] = nonCooperative[McGheeVonHippel::kK];
    theta[kN] = nonCooperative[McGheeVonHippel::kN];
    theta[kOmega] = lnOmega;
    return theta;
  };
  // The non-cooperative start refines ln K and n of the same indices here, with ω held at 1.
  static_assert(McGheeVonHippel::kK == kK && McGheeVonHippel::kN == kN);
  const Refine atOmegaOne = [&](std::vector<double> theta, std::span<const std::size_t> free, double relative,
                                int steps) {
    Refined r = refine(withOmega(theta, 0.0), free, relative, steps);
    r.theta.resize(2);
    return r;
  };
  const Refined nonCooperative = NonCooperative().Start(data, atOmegaOne);
  const std::size_t overKAndN[] = {kK, kN};
  Refined best = refine(withOmega(nonCooperative.theta, 0.0), overKAndN, 1e-10, 20);
  const double lowest = std::log(Parameters()[kOmega].low), highest = std::log(Parameters()[kOmega].high);
  const Refined atOne = best;
  const int kSteps = static_cast<int>(std::lround(4.0 * (highest - lowest) / std::log(10.0)));
  for (int k = 0; k <= kSteps; ++k) {
    const double lnOmega = lowest + (highest - lowest) * k / kSteps;
    if (std::abs(lnOmega) < 1e-9) continue;  // ω = 1 is the start itself
    Refined r = refine(withOmega(atOne.theta, lnOmega), overKAndN, 1e-6, 4);
    if (r.S < best.S) best = std::move(r);
  }
  return best;
}

}  // namespace orvalen::models
