/*
 * Computes the signal's sum of squares at a given ln K and n, and its least value with one of the
 * two held. ProfileSum reduces the problem to one free coordinate and calls SumAt at each trial,
 * where the linear coefficients are solved afresh, so the search itself never sees them.
 */
#include "SignalProfile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "models/McGheeVonHippel.h"

namespace orvalen::validation {
namespace {

constexpr std::size_t kK = models::McGheeVonHippel::kK;

}  // namespace

// The coefficients: y on B (and L), or y − s_f·L on B.
double SumAt(const SignalTitration& t, bool fitsFree, double lnK, double n) {
  const std::size_t m = t.signal.size();
  std::vector<double> B(m), L(m);
  for (std::size_t i = 0; i < m; ++i) {
    const long double total = t.totalLigand[i];
    const long double bound = t.dnaTotal * NuAtTotal(expl(static_cast<long double>(lnK)), n, t.dnaTotal, total);
    B[i] = static_cast<double>(bound);
    L[i] = static_cast<double>(total - bound);
  }
  double bb = 0.0, bl = 0.0, ll = 0.0, by = 0.0, ly = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    // With s_f given its part is taken off first, which leaves s_b as the one unknown.
    const double y = fitsFree ? t.signal[i] : t.signal[i] - t.freeSignal * L[i];
    bb += B[i] * B[i];
    bl += B[i] * L[i];
    ll += L[i] * L[i];
    by += B[i] * y;
    ly += L[i] * y;
  }
  double sb = by / bb, sf = fitsFree ? 0.0 : t.freeSignal;
  if (fitsFree) {
    // The 2×2 normal equations; det nears zero when B and L are almost proportional.
    const double det = bb * ll - bl * bl;
    sb = (ll * by - bl * ly) / det;
    sf = (bb * ly - bl * by) / det;
  }
  double S = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double r = t.signal[i] - sb * B[i] - sf * L[i];
    S += r * r;
  }
  // A failed solve counts as the worst sum, so it cannot win a comparison in the searches.
  return std::isfinite(S) ? S : INFINITY;
}

double ProfileSum(const SignalTitration& t, bool fitsFree, std::size_t held, double value, double* where) {
  // The free coordinate x, ln K or n, with S along it.
  const auto [lowest, highest] = std::minmax_element(t.totalLigand.begin(), t.totalLigand.end());
  const double low = held == kK ? 1.0 : std::log(1e-4 / *highest);
  const double high = held == kK ? 100.0 : std::log(1e4 / *lowest);
  const auto S = [&](double x) { return held == kK ? SumAt(t, fitsFree, value, x) : SumAt(t, fitsFree, x, value); };
  // n on a logarithmic grid (its scale of effect shrinks as it grows), ln K on an even one.
  constexpr int kGrid = 160;
  const auto at = [&](int k) {
    const double f = static_cast<double>(k) / kGrid;
    // For n from 1 to 100, k = 80 of 160 gives 100^0.5 = 10.
    return held == kK ? low * std::pow(high / low, f) : low + (high - low) * f;
  };
  int best = 0;
  double bestS = INFINITY;
  for (int k = 0; k <= kGrid; ++k)
    if (const double s = S(at(k)); s < bestS) {
      bestS = s;
      best = k;
    }
  // Golden-section search between the best point's neighbours.
  double a = at(std::max(best - 1, 0)), b = at(std::min(best + 1, kGrid));
  constexpr double kRatio = 0.6180339887498949;
  double c = b - kRatio * (b - a), d = a + kRatio * (b - a), Sc = S(c), Sd = S(d);
  for (int step = 0; step < 80 && b - a > 1e-12 * std::max(1.0, std::abs(a)); ++step) {
    // One inner point and its sum carry over, so each step costs a single new S.
    if (Sc < Sd) {
      b = d;
      d = c;
      Sd = Sc;
      c = b - kRatio * (b - a);
      Sc = S(c);
    } else {
      a = c;
      c = d;
      Sc = Sd;
      d = a + kRatio * (b - a);
      Sd = S(d);
    }
  }
  // The best grid point stays a candidate: where S has several dips between the neighbours, the
  // sections may end in a worse one.
  const double x[] = {at(best), c, d}, sums[] = {bestS, Sc, Sd};
  const std::size_t k = static_cast<std::size_t>(std::min_element(sums, sums + 3) - sums);
  if (where) *where = x[k];
  return sums[k];
}

}  // namespace orvalen::validation
