// The statistics behind the warnings on the data and on Method 5's replicates.
#include <gtest/gtest.h>

#include <vector>

#include "results/DataChecks.h"

namespace orvalen::fit {
namespace {

// Exact one-sided p-values of Kendall's S: the share of the m! orderings with at most as many inversions.
TEST(KendallTrend, ExactTailsOfSmallCases) {
  struct Case {
    const char* name;
    std::vector<Extended> x, y;
    long long S;
    double p;
  };
  const Case cases[] = {
      {"three rising", {1, 2, 3}, {1, 2, 3}, 3, 1.0 / 6.0},
      {"four rising", {1, 2, 3, 4}, {1, 2, 3, 4}, 6, 1.0 / 24.0},
      {"five, two neighbours swapped", {1, 2, 3, 4, 5}, {1, 2, 3, 5, 4}, 8, 5.0 / 120.0},
      {"four, no trend", {1, 2, 3, 4}, {2, 4, 1, 3}, 0, 15.0 / 24.0},
      {"six falling", {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, -15, 1.0},
      {"a tie in y counts as neither", {1, 2, 3, 4}, {1, 1, 2, 3}, 5, 1.0 / 24.0},
  };
  for (const Case& c : cases) {
    const RankTrend t = KendallTrend(c.x, c.y);
    EXPECT_EQ(t.S, c.S) << c.name;
    EXPECT_NEAR(t.p, c.p, 1e-12) << c.name;
  }
  // 201 points in order: the tail is 1/201!, far below any threshold, and the sums stay finite.
  std::vector<Extended> x;
  for (int i = 0; i < 201; ++i) x.push_back(i);
  const RankTrend many = KendallTrend(x, x);
  EXPECT_EQ(many.tau, 1.0);
  EXPECT_LT(many.p, 1e-100);
  EXPECT_GE(many.p, 0.0);
}

std::vector<Extended> Repeated(std::vector<std::pair<Extended, int>> groups) {
  std::vector<Extended> v;
  for (const auto& [value, count] : groups) v.insert(v.end(), count, value);
  return v;
}

TEST(TwoPeaked, GapsWiderThanTwoAndAHalfTimesTheSpreadOfEitherSide) {
  struct Case {
    const char* name;
    std::vector<Extended> n;
    bool twoPeaked;
  };
  const Case cases[] = {
      {"neighbouring grid values", Repeated({{3.0L, 60}, {3.1L, 40}}), false},
      {"one empty grid value between", Repeated({{3.0L, 50}, {3.2L, 50}}), false},
      {"two empty grid values between", Repeated({{3.0L, 50}, {3.3L, 50}}), true},
      {"1 and 7", Repeated({{1.0L, 50}, {7.0L, 50}}), true},
      {"a far group of 5 %", Repeated({{1.0L, 95}, {7.0L, 5}}), false},
      {"one peak, spread", Repeated({{2.6L, 5}, {2.7L, 10}, {2.8L, 20}, {2.9L, 30}, {3.0L, 20}, {3.1L, 10}, {3.3L, 5}}), false},
      {"two spread groups apart", Repeated({{1.0L, 20}, {1.1L, 20}, {1.2L, 10}, {6.5L, 10}, {6.7L, 20}, {7.0L, 20}}), true},
      {"two spread groups that meet", Repeated({{1.0L, 20}, {2.0L, 20}, {3.0L, 10}, {4.0L, 10}, {5.0L, 20}, {6.0L, 20}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(TwoPeaked(c.n, 0.1), c.twoPeaked) << c.name;
}

}  // namespace
}  // namespace orvalen::fit
