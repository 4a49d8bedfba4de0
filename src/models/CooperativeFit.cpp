// The cooperative model in double precision, for the fits: the bound amount at a free ligand with its
// gradient, and the start.
#include <algorithm>
#include <cmath>
#include <limits>

#include "models/Cooperative.h"
#include "models/CooperativeShape.h"
#include "models/FirstOrderScan.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::models {
namespace {

// At the root: ∂y/∂θ = ∂(ln K + G)/∂θ / F'(y), F'(y) = 1 − ∂G/∂ln ν.
void Gradient(const CooperativeShape& s, double slope, std::span<double> gradient) {
  gradient[Cooperative::kK] = 1.0 / slope;
  gradient[Cooperative::kN] = s.DN() / slope;
  gradient[Cooperative::kOmega] = s.DLnOmega() / slope;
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
  // A fit solves every point at the same n and ω in turn: their exponential and logarithm are kept from
  // one point to the next, apart for each thread.
  thread_local struct {
    double n = NAN, lnOmega = NAN, omega = NAN, lnN = NAN;
  } last;
  if (last.n != n || last.lnOmega != lnOmega) last = {n, lnOmega, std::exp(lnOmega), std::log(n)};
  const double omega = last.omega;
  double yLow = -std::numeric_limits<double>::infinity(), yHigh = -last.lnN;
  // ν never exceeds what a lattice of single, independent sites would bind at ωKL: a fair start.
  double y = std::isfinite(guess) && guess < yHigh ? guess : std::min(lnKL, yHigh - 1e-3);
  for (int iteration = 0; iteration < 300; ++iteration) {
    const double nu = std::exp(y);
    if (!(1.0 - n * nu > 0.0)) {
      // Past a full lattice in floating point: the root lies below.
      yHigh = y;
      y = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : yHigh - 1e-3;
      continue;
    }
    const CooperativeShape s(nu, n, omega);
    const double F = y - lnKL - s.G();
    const double slope = 1.0 - s.DLnNu();
    if (F > 0.0) yHigh = std::min(yHigh, y);
    if (F < 0.0) yLow = std::max(yLow, y);
    double next = y - F / slope;
    const double step = std::abs(next - y), scale = std::max(1.0, std::abs(y));
    if (F == 0.0 || step <= 1e-15 * scale || yHigh - yLow <= 4e-16 * scale) {
      Gradient(s, slope, gradient);
      return y;
    }
    const bool inside = next > yLow && next < yHigh && slope > 0.0;
    // Newton's error squares at each step: after a step below 1E-9 the next would be below rounding, so
    // this step's end is the root (the gradient, from the same slope, is exact to far more digits than
    // the estimates' errors need).
    if (inside && step <= 1e-9 * scale) {
      Gradient(s, slope, gradient);
      return next;
    }
    if (!inside) next = std::isfinite(yLow) ? 0.5 * (yLow + yHigh) : std::min(y, yHigh) - 1.0;
    y = next;
  }
  const CooperativeShape s(std::exp(y), n, omega);
  Gradient(s, 1.0 - s.DLnNu(), gradient);
  return y;
}

// ln K and ln L enter the isotherm only as ln KL: the slope in ln L is that in ln K, 1 / F'(y).
double Cooperative::SlopeInLnL(double, std::span<const double> theta, double lnNu) const {
  return 1.0 / (1.0 - CooperativeShape(std::exp(lnNu), theta[kN], std::exp(theta[kOmega])).DLnNu());
}
// ln L = ln ν − ln K − G(ν; n, ω).
double Cooperative::LnFreeAt(double lnNu, std::span<const double> theta, std::span<double> gradient,
                             double& slope) const {
  const CooperativeShape shape(std::exp(lnNu), theta[kN], std::exp(theta[kOmega]));
  gradient[kK] = -1.0;
  gradient[kN] = -shape.DN();
  gradient[kOmega] = -shape.DLnOmega();
  slope = 1.0 - shape.DLnNu();
  return lnNu - theta[kK] - shape.G();
}

double Cooperative::LnNuCeiling(std::span<const double> theta) const { return -std::log(theta[kN]); }

// A scan of n and ω that needs no root: at given n and ω each point gives its own ln K,
//   ln K_i = ln ν_i − ln L_i − G(ν_i; n, ω),  F'_i = 1 − ∂G/∂ln ν,
// scored by FirstOrderScore over at most 16 points spread evenly through the titration (enough to tell
// the valleys of S apart, and the scan's time no longer grows with the points). n runs over the
// non-cooperative scan's values, ω over its range a quarter of a decade at a time: held at an ω a decade
// from the truth, the best n can lie in another valley of S than the true one, from which the solver does
// not climb out (ω = 30 was left at 10 and n = 2.4 at 1.3 on exact data). The best scores of the four
// best values of ω are refined over ln K and n on the isotherm itself.
Refined Cooperative::Start(const StartData& data, const Refine& refine) const {
  static const double kScanN[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.4, 2.8, 3.3, 3.9, 4.6, 5.4, 6.4, 7.5, 8.8,
                                  10.4, 12.3, 14.5, 17.0, 20.0, 25.0, 32.0, 42.0, 55.0, 75.0, 100.0};
  struct Scored {
    double n, lnOmega, lnK, score;
  };
  const double lowest = std::log(Parameters()[kOmega].low), highest = std::log(Parameters()[kOmega].high);
  const int steps = static_cast<int>(std::lround(4.0 * (highest - lowest) / std::log(10.0)));
  constexpr std::size_t kScanPoints = 16;
  const std::size_t stride = (data.lnNu.size() + kScanPoints - 1) / kScanPoints;
  std::vector<double> lnNu, lnL;
  for (std::size_t i = 0; i < data.lnNu.size(); i += std::max<std::size_t>(stride, 1)) {
    lnNu.push_back(data.lnNu[i]);
    lnL.push_back(data.lnL[i]);
  }
  const std::size_t m = lnNu.size();
  std::vector<double> lnKi(m), weight(m);
  std::vector<Scored> scored;
  for (double n : kScanN) {
    for (int k = 0; k <= steps; ++k) {
      const double lnOmega = lowest + (highest - lowest) * k / steps;
      double outside = 0.0;
      for (std::size_t i = 0; i < m; ++i) {
        const double nu = std::exp(lnNu[i]);
        if (!(1.0 - n * nu > 0.0)) {
          // Beyond a full lattice at this n, scored as the non-cooperative scan scores it.
          weight[i] = 0.0;
          const double beyond = std::log(n * nu) + 0.1;
          outside += beyond * beyond;
          continue;
        }
        const CooperativeShape s(nu, n, std::exp(lnOmega));
        const double slope = 1.0 - s.DLnNu();
        lnKi[i] = lnNu[i] - lnL[i] - s.G();
        weight[i] = 1.0 / (slope * slope);
      }
      if (const auto score = FirstOrderScore(lnKi, weight, outside))
        scored.push_back(Scored{n, lnOmega, score->lnK, score->score});
    }
  }
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
  // The best of each ω, so that the candidates refined are not one valley's neighbours.
  std::vector<Scored> candidates;
  for (const Scored& s : scored) {
    bool seen = false;
    for (const Scored& c : candidates) seen = seen || c.lnOmega == s.lnOmega;
    if (!seen) candidates.push_back(s);
  }
  const std::size_t overKAndN[] = {kK, kN};
  const auto at = [](double lnK, double n, double lnOmega) {
    std::vector<double> theta(3);
    theta[kK] = lnK;
    theta[kN] = n;
    theta[kOmega] = lnOmega;
    return theta;
  };
  constexpr std::size_t kRefined = 4;
  Refined best{at(0.0, 1.0, 0.0), std::numeric_limits<double>::infinity()};
  for (std::size_t j = 0; j < std::min<std::size_t>(kRefined, candidates.size()); ++j) {
    Refined r = refine(at(candidates[j].lnK, candidates[j].n, candidates[j].lnOmega), overKAndN, 1e-6, 4);
    if (r.S < best.S) best = std::move(r);
  }
  if (!std::isfinite(best.S)) {
    // Every point lies beyond a full lattice at every n of the scan: start from the non-cooperative
    // model's own start at ω = 1.
    static_assert(McGheeVonHippel::kK == kK && McGheeVonHippel::kN == kN);
    const Refine atOmegaOne = [&](std::vector<double> theta, std::span<const std::size_t> free, double relative,
                                  int count) {
      Refined r = refine(at(theta[kK], theta[kN], 0.0), free, relative, count);
      r.theta.resize(2);
      return r;
    };
    const Refined plain = NonCooperative().Start(data, atOmegaOne);
    best = refine(at(plain.theta[kK], plain.theta[kN], 0.0), overKAndN, 1e-6, 4);
  }
  return best;
}

}  // namespace orvalen::models
