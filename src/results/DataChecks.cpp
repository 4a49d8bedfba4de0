#include "results/DataChecks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvalen::fit {

RankTrend KendallTrend(std::span<const Extended> x, std::span<const Extended> y) {
  RankTrend trend;
  const std::size_t m = std::min(x.size(), y.size());
  trend.m = m;
  if (m < 2) return trend;
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = i + 1; j < m; ++j) {
      const int dx = (x[j] > x[i]) - (x[j] < x[i]);
      const int dy = (y[j] > y[i]) - (y[j] < y[i]);
      trend.S += dx * dy;
    }
  const long long pairs = static_cast<long long>(m * (m - 1) / 2);
  trend.tau = static_cast<double>(trend.S) / static_cast<double>(pairs);
  // S = pairs − 2·inversions of y in the order of x, so S' ≥ S is inversions ≤ (pairs − S) / 2. The
  // probabilities of k inversions among the first items grow one item at a time: adding the i-th item
  // adds 0 to i − 1 inversions, each as likely. The tail needs only k up to `most`, and those
  // probabilities depend on no larger k: rising data, with few inversions, cost little.
  const long long most = (pairs - trend.S) / 2;
  const std::size_t cap = static_cast<std::size_t>(std::max(0LL, most));
  std::vector<double> p(cap + 1, 0.0), next(p.size(), 0.0);
  p[0] = 1.0;
  std::size_t reach = 0;
  for (std::size_t i = 2; i <= m; ++i) {
    const std::size_t added = i - 1;
    double window = 0.0;
    for (std::size_t k = 0; k <= std::min(reach + added, cap); ++k) {
      if (k <= reach) window += p[k];
      if (k > added && k - added - 1 <= reach) window -= p[k - added - 1];
      next[k] = window / static_cast<double>(i);
    }
    reach = std::min(reach + added, cap);
    std::swap(p, next);
  }
  double tail = 0.0;
  for (long long k = 0; k <= most && k <= static_cast<long long>(reach); ++k) tail += p[static_cast<std::size_t>(k)];
  trend.p = std::min(1.0, tail);
  return trend;
}

namespace {

double SdOf(std::span<const double> v) {
  double mean = 0.0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double ss = 0.0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return v.size() > 1 ? std::sqrt(ss / static_cast<double>(v.size() - 1)) : 0.0;
}

}  // namespace

bool TwoPeaked(std::span<const Extended> values, double resolution) {
  std::vector<double> v;
  for (Extended x : values) v.push_back(static_cast<double>(x));
  std::sort(v.begin(), v.end());
  const std::size_t r = v.size();
  const std::size_t least = static_cast<std::size_t>(std::ceil(0.1 * static_cast<double>(r)));
  if (r < 2 || least == 0) return false;
  for (std::size_t i = least; i + least <= r; ++i) {
    const double gap = v[i] - v[i - 1];
    if (!(gap > 0.0)) continue;
    const std::span<const double> below(v.data(), i), above(v.data() + i, r - i);
    const double spread = std::max({SdOf(below), SdOf(above), resolution});
    if (gap > 2.5 * spread) return true;
  }
  return false;
}

}  // namespace orvalen::fit
