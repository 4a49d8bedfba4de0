#pragma once
// The statistics behind the warnings on the data and on the bootstrap: a rank trend of [E]_b against
// [E]_f, and a split of the replicates' n into two separate groups. Both look at ranks and at n only, so
// neither depends on the concentration unit.
#include <cstddef>
#include <span>

#include "platform/Extended.h"

namespace orvalen::fit {

// Kendall's rank trend of y against x over m pairs: S = concordant − discordant pairs (a tie in x or in
// y counts as neither), tau = S / (m(m − 1)/2), and the one-sided p-value P(S' ≥ S) of S' over the m!
// orderings of y, exact (the distribution of inversions), so that it holds for a handful of points.
struct RankTrend {
  std::size_t m = 0;
  long long S = 0;
  double tau = 0.0;
  double p = 1.0;
};
RankTrend KendallTrend(std::span<const Extended> x, std::span<const Extended> y);

// Two-peaked replicates: sorted, the values have an empty gap between two neighbours, with at least 10 %
// of them on each side, wider than 2.5 times the standard deviation of either side, each side's taken as
// at least `resolution` (the grid step: values on the grid need two empty grid values between them).
bool TwoPeaked(std::span<const Extended> values, double resolution);

}  // namespace orvalen::fit
