// The best isotherm of an analysis as the curves draw it: the non-cooperative model's ν/L at ν and ν at a
// free ligand concentration, against values worked out by hand.
#include "results/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/McGheeVonHippel.h"

namespace orvalen {
namespace {

using models::McGheeVonHippel;

// The non-cooperative model's values in its own order.
std::vector<Extended> ValuesOf(Extended n, Extended K) {
  std::vector<Extended> values(2);
  values[McGheeVonHippel::kN] = n;
  values[McGheeVonHippel::kK] = K;
  return values;
}

TEST(Isotherm, MatchesTheModelAtAFewPoints) {
  struct Case {
    Extended n, nu, expectedOverK;  // ν/L / K worked out by hand
  };
  const Case kCases[] = {
      {1.0L, 0.2L, 0.8L},                           // 1 − ν
      {2.0L, 0.25L, 1.0L / 3.0L},                   // 0.5 · (0.5 / 0.75)
      {3.0L, 0.1L, 0.7L * 0.875L * 0.875L},         // 0.7 · (0.7 / 0.8)²
      {1.5L, 0.4L, 0.4L * std::sqrt(0.5L)},         // 0.4 · (0.4 / 0.8)^0.5
      {4.0L, 0.25L, 0.0L},                          // the lattice is full at ν = 1/n
      {2.0L, 0.0L, 1.0L},                           // K at ν = 0
  };
  const McGheeVonHippel& model = models::NonCooperative();
  const Extended K = 2.5e5L;
  for (const Case& c : kCases) {
    const Extended got = model.NuOverL(c.nu, ValuesOf(c.n, K));
    EXPECT_NEAR(static_cast<double>(got / K), static_cast<double>(c.expectedOverK), 1e-15) << c.n << " " << c.nu;
    EXPECT_LE(std::fabs(got - K * c.expectedOverK), 1e-17L * K) << c.n << " " << c.nu;
  }
  AnalysisSummary drawn;
  drawn.model = &model;
  drawn.values = ValuesOf(3.0L, K);
  const std::vector<PlotPoint> curve = IsothermCurve(drawn, 200);
  ASSERT_EQ(curve.size(), 201u);
  EXPECT_EQ(curve.front().x, 0.0L);
  EXPECT_EQ(curve.front().y, K);
  EXPECT_EQ(curve.back().x, 1.0L / 3.0L);
  EXPECT_LE(curve.back().y, 1e-18L * K);
  // A summary without a best isotherm draws none.
  EXPECT_TRUE(IsothermCurve(AnalysisSummary{}).empty());
}

TEST(NuAtFreeLigand, FindsTheBindingDensityOfTheIsotherm) {
  struct Case {
    Extended n, K, nu;
  };
  const Case kCases[] = {{1.0L, 1e5L, 0.3L}, {3.0L, 2e5L, 0.1L}, {2.6L, 3e5L, 0.35L}, {7.5L, 1e6L, 1e-4L}};
  const McGheeVonHippel& model = models::NonCooperative();
  for (const Case& c : kCases) {
    const Extended L = c.nu / model.NuOverL(c.nu, ValuesOf(c.n, c.K));
    Extended nu = 0.0L;
    ASSERT_TRUE(model.NuAtFreeLigand(L, ValuesOf(c.n, c.K), nu));
    EXPECT_LE(std::fabs(nu - c.nu), 1e-17L * c.nu) << c.n;
  }
  Extended nu = 0.0L;
  EXPECT_FALSE(model.NuAtFreeLigand(1e-6L, ValuesOf(3.0L, -1.0L), nu));
  EXPECT_FALSE(model.NuAtFreeLigand(0.0L, ValuesOf(3.0L, 1e5L), nu));
}

}  // namespace
}  // namespace orvalen
