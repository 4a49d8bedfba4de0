/*
 * Solves the isotherm for ln ν at each point and sums the squared distances to the measured ln ν.
 * Search scans ln K at n = 1, follows its minimum across a grid of n, then narrows n around the
 * grid's best. S rewrites warm_, each point's last root, so one object must not serve two threads
 * at once.
 */
#include "SearchSum.h"

#include <algorithm>
#include <cmath>

namespace orvalen {

SearchSum::SearchSum(const fit::FitInput& input) {
  for (std::size_t i = 0; i < input.nu.size(); ++i) {
    lnNu_.push_back(std::log(static_cast<long double>(input.nu[i])));
    lnL_.push_back(std::log(static_cast<long double>(input.freeLigand[i])));
  }
  warm_.assign(lnNu_.size(), NAN);
}

long double SearchSum::S(long double lnK, long double n) {
  long double sum = 0.0L;
  for (std::size_t i = 0; i < lnNu_.size(); ++i) {
    const long double r = lnNu_[i] - Root(lnK + lnL_[i], n, warm_[i]);
    sum += r * r;
  }
  return sum;
}

long double SearchSum::MinimiseK(long double n, long double& lnK, long double tolerance) {
  long double h = 0.2L, a = lnK - h, b = lnK, c = lnK + h;
  long double fa = S(a, n), fb = S(b, n), fc = S(c, n);
  // Walks the three points downhill by growing steps until the middle one is least, as the
  // sections below need; the guard ends the walk where S keeps falling.
  for (int guard = 0; !(fb <= fa && fb <= fc) && guard < 200; ++guard) {
    h *= 1.6L;
    if (fa < fc) {
      c = b, fc = fb, b = a, fb = fa, a = b - h, fa = S(a, n);
    } else {
      a = b, fa = fb, b = c, fb = fc, c = b + h, fc = S(c, n);
    }
  }
  while (c - a > tolerance) {
    const long double x = b - a > c - b ? b - kGolden * (b - a) : b + kGolden * (c - b);
    const long double fx = S(x, n);
    if (fx < fb) {
      (x < b ? c : a) = b;
      b = x, fb = fx;
    } else {
      (x < b ? a : c) = x;
    }
  }
  lnK = b;
  return fb;
}

std::pair<long double, long double> SearchSum::Search() {
  std::vector<long double> grid;
  for (int i = 0; i <= 1100; ++i) grid.push_back(1.0L + 0.01L * i);
  for (int i = 1; i <= 352; ++i) grid.push_back(12.0L + 0.25L * i);
  long double lnK = 0.0L, bestS = INFINITY;
  for (long double x = 0.0L; x <= 30.0L; x += 0.1L) {
    const long double s = S(x, 1.0L);
    if (s < bestS) bestS = s, lnK = x;
  }
  std::vector<long double> P(grid.size()), lnKs(grid.size());
  std::size_t best = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    P[i] = MinimiseK(grid[i], lnK, 1e-6L);
    lnKs[i] = lnK;
    if (P[i] < P[best]) best = i;
  }
  // At either end of the grid a or c falls on b itself, so the search stays within n = 1 to 100.
  long double a = grid[best > 0 ? best - 1 : 0], c = grid[std::min(best + 1, grid.size() - 1)];
  long double b = grid[best], lnKb = lnKs[best];
  long double fb = MinimiseK(b, lnKb, 1e-10L);
  while (c - a > 1e-9L) {
    const long double x = b - a > c - b ? b - kGolden * (b - a) : b + kGolden * (c - b);
    // A copy, so that a rejected trial leaves the best n's ln K as it was.
    long double lnKx = lnKb;
    const long double fx = MinimiseK(x, lnKx, 1e-10L);
    if (fx < fb) {
      (x < b ? c : a) = b;
      b = x, fb = fx, lnKb = lnKx;
    } else {
      (x < b ? a : c) = x;
    }
  }
  return {fb, b};
}

long double SearchSum::Root(long double lnKL, long double n, long double& warm) {
  const long double m = n - 1.0L;
  auto G = [&](long double y) {
    const long double nu = std::exp(y);
    // Past the pole, +∞ counts as above the root and pulls the bracket's high end down.
    if (!(1.0L - n * nu > 0.0L)) return static_cast<long double>(INFINITY);
    return y - lnKL - n * std::log1p(-n * nu) + m * std::log1p(-m * nu);
  };
  // The two logarithmic terms of G add up to at least zero, so the root is not above ln KL.
  long double high = std::min(-std::log(n), lnKL + 1e-12L), low = high - 1.0L;
  while (G(low) > 0.0L) low = high - 2.0L * (high - low);
  long double y = std::isfinite(warm) && warm > low && warm < high ? warm : 0.5L * (low + high);
  for (int iteration = 0; iteration < 300; ++iteration) {
    const long double g = G(y);
    if (g > 0.0L) high = y;
    else if (g < 0.0L) low = y;
    else break;
    const long double nu = std::exp(y), s = 1.0L - n * nu, q = 1.0L - m * nu;
    long double next = y - g / (1.0L + n * n * nu / s - m * m * nu / q);
    // Negated so that a NaN step, like one outside the bracket, becomes a bisection.
    if (!(next > low && next < high)) next = 0.5L * (low + high);
    const long double scale = std::max(1.0L, std::abs(y));
    const bool settled = std::abs(next - y) < 1e-17L * scale || high - low < 1e-18L * scale;
    y = next;
    if (settled) break;
  }
  warm = y;
  return y;
}

}  // namespace orvalen
