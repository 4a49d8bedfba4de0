// The non-cooperative model in double precision, for the fits: the bound amount at a free ligand with its
// gradient, and the start.
#include <algorithm>
#include <cmath>
#include <limits>

#include "models/FirstOrderScan.h"
#include "models/Isotherm.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::models {

double McGheeVonHippel::SolveLnNu(double lnL, std::span<const double> theta, double guess,
                                  std::span<double> gradient) const {
  const BoundDensity root = SolveBoundDensity(lnL, theta[kK], theta[kN], guess);
  gradient[kK] = root.dLnNuDLnK;
  gradient[kN] = root.dLnNuDn;
  return root.lnNu;
}

// ν depends on K L alone, so the slope in ln L is the one in ln K: 1/F'(y) at the root y = ln ν of
// F(y) = y − ln L − ln K − n ln(1 − nν) + (n − 1) ln(1 − (n − 1)ν) (models/Isotherm.cpp).
double McGheeVonHippel::SlopeInLnL(double, std::span<const double> theta, double lnNu) const {
  const double n = theta[kN], m = n - 1.0;
  const double nu = std::exp(lnNu);
  return 1.0 / (1.0 + n * n * nu / (1.0 - n * nu) - m * m * nu / (1.0 - m * nu));
}

// ln L = ln ν − ln K − n ln(1 − nν) + (n − 1) ln(1 − (n − 1)ν).
double McGheeVonHippel::LnFreeAt(double lnNu, std::span<const double> theta, std::span<double> gradient,
                                 double& slope) const {
  const double n = theta[kN], m = n - 1.0, nu = std::exp(lnNu);
  const double a = 1.0 - n * nu, q = 1.0 - m * nu;
  gradient[kK] = -1.0;
  gradient[kN] = -std::log1p(-n * nu) + n * nu / a + std::log1p(-m * nu) - m * nu / q;
  slope = 1.0 + n * n * nu / a - m * m * nu / q;
  return lnNu - theta[kK] - n * std::log1p(-n * nu) + m * std::log1p(-m * nu);
}

double McGheeVonHippel::LnNuCeiling(std::span<const double> theta) const { return -std::log(theta[kN]); }

// A coarse scan of n. At each n the measured points give their own ln K, and the scan scores their
// weighted mean (FirstOrderScore) with no root to solve. The two best n of the scan are then minimised over
// ln K on the isotherm itself, and the better one kept.
Refined McGheeVonHippel::Start(const StartData& data, const Refine& refine) const {
  static const double kScan[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.4, 2.8, 3.3, 3.9, 4.6, 5.4, 6.4, 7.5, 8.8,
                                 10.4, 12.3, 14.5, 17.0, 20.0, 25.0, 32.0, 42.0, 55.0, 75.0, 100.0};
  struct Scored {
    double n, lnK, score;
  };
  std::vector<Scored> scored;
  const std::size_t m = data.lnNu.size();
  std::vector<double> lnKi(m), weight(m);
  for (double n : kScan) {
    const double k = n - 1.0;
    double outside = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      const double nu = std::exp(data.lnNu[i]);
      const double s = 1.0 - n * nu;
      if (!(s > 0.0)) {
        // A point beyond saturation at this n (nν ≥ 1) has no ln K of its own; it scores its distance
        // ln(nν) from saturation and 0.1 more, so that an n the data overfill never ties with one that
        // holds them, however close to saturation the point lies.
        weight[i] = 0.0;
        const double beyond = std::log(n * nu) + 0.1;
        outside += beyond * beyond;
        continue;
      }
      const double q = 1.0 - k * nu;
      lnKi[i] = data.lnNu[i] - data.lnL[i] - n * std::log1p(-n * nu) + k * std::log1p(-k * nu);
      const double slope = 1.0 + n * n * nu / s - k * k * nu / q;
      weight[i] = 1.0 / (slope * slope);
    }
    if (const auto score = FirstOrderScore(lnKi, weight, outside)) scored.push_back(Scored{n, score->lnK, score->score});
  }
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });

  // A start needs only to lie in the right valley: three steps over ln K, stopped at a decrease of 1E-6
  // of the sum, are plenty, and the solver does the rest.
  const std::size_t overK[] = {kK};
  constexpr double kRoughly = 1e-6;
  constexpr int kSteps = 3;
  auto at = [](double lnK, double n) {
    std::vector<double> theta(2);
    theta[kK] = lnK;
    theta[kN] = n;
    return theta;
  };
  Refined best{at(0.0, 1.0), std::numeric_limits<double>::infinity()};
  for (std::size_t j = 0; j < std::min<std::size_t>(2, scored.size()); ++j) {
    Refined p = refine(at(scored[j].lnK, scored[j].n), overK, kRoughly, kSteps);
    if (p.S < best.S) best = std::move(p);
  }
  if (!std::isfinite(best.S)) {
    // Every point lies beyond saturation at every n of the scan: start from n = 1 and the mean ln(ν/L).
    double lnK = 0.0;
    for (std::size_t i = 0; i < m; ++i) lnK += (data.lnNu[i] - data.lnL[i]) / m;
    best = refine(at(lnK, 1.0), overK, kRoughly, kSteps);
  }
  return best;
}

}  // namespace orvalen::models
