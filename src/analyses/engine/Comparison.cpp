/*
 * Tests whether a larger model earns its extra parameters, by an F test and by AICc. CompareNested
 * first turns away fits that cannot be compared, returning a record with made still false, and
 * then fills in both criteria from the two residual sums.
 */
#include "analyses/engine/Comparison.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>

#include "analyses/engine/FitResult.h"

namespace orvalen::fit {
namespace {

double Aicc(double S, std::size_t m, std::size_t parameters) {
  const double k = static_cast<double>(parameters + 1), points = static_cast<double>(m);
  // With m = p + 3, the fewest points CompareNested lets through, the larger model's last
  // denominator is exactly 1.
  return points * std::log(S / points) + 2.0 * k + 2.0 * k * (k + 1.0) / (points - k - 1.0);
}

}  // namespace

NestedComparison CompareNested(const FitResult& full, const FitResult& nested, double level) {
  NestedComparison c;
  c.level = level;
  c.points = full.pointsUsed;
  const std::size_t p = full.estimates.size(), pNested = nested.estimates.size();
  if (!full.fitted || !nested.fitted || nested.pointsUsed != full.pointsUsed || pNested >= p) return c;
  // AICc of the larger model needs m > p + 2, and S > 0 for its logarithm and for F.
  if (c.points < p + 3 || !(full.sumOfSquares > 0.0) || !(nested.sumOfSquares > 0.0)) return c;
  if (!std::isfinite(full.sumOfSquares) || !std::isfinite(nested.sumOfSquares)) return c;
  c.made = true;
  c.extra = p - pNested;
  c.dof = c.points - p;
  c.sumNested = nested.sumOfSquares;
  c.sumFull = full.sumOfSquares;
  const double gain = std::max(c.sumNested - c.sumFull, 0.0);
  // Sums of 12 and 10 with one extra parameter and 10 degrees of freedom give F = (2 / 1) / (10 /
  // 10) = 2.
  c.F = (gain / static_cast<double>(c.extra)) / (c.sumFull / static_cast<double>(c.dof));
  c.p = c.F > 0.0 ? gsl_cdf_fdist_Q(c.F, static_cast<double>(c.extra), static_cast<double>(c.dof)) : 1.0;
  c.aiccNested = Aicc(c.sumNested, c.points, pNested);
  c.aiccFull = Aicc(c.sumFull, c.points, p);
  c.rejectsNested = c.p < 1.0 - level;
  c.aiccPrefersFull = c.aiccFull < c.aiccNested;
  return c;
}

}  // namespace orvalen::fit
