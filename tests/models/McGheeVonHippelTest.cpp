// The non-cooperative model's double-precision side: the root with its gradient, the ceiling, the start.
#include "models/McGheeVonHippel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/Isotherm.h"

namespace orvalen::models {
namespace {

using M = McGheeVonHippel;

// The coordinates (ln K, n) in the model's order.
std::vector<double> At(double lnK, double n) {
  std::vector<double> theta(2);
  theta[M::kK] = lnK;
  theta[M::kN] = n;
  return theta;
}

TEST(McGheeVonHippel, ParametersInFitAndReadingOrder) {
  const auto parameters = NonCooperative().Parameters();
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_STREQ(parameters[M::kK].key, "K");
  EXPECT_EQ(parameters[M::kK].scale, Scale::Log);
  EXPECT_FALSE(parameters[M::kK].Bounded());
  EXPECT_STREQ(parameters[M::kN].key, "n");
  EXPECT_EQ(parameters[M::kN].scale, Scale::Linear);
  EXPECT_TRUE(parameters[M::kN].Bounded());
  EXPECT_EQ(parameters[M::kN].CoordinateLow(), 1.0);
  EXPECT_EQ(parameters[M::kN].CoordinateHigh(), 100.0);
  const auto order = NonCooperative().ReadingOrder();
  EXPECT_EQ(std::vector<std::size_t>(order.begin(), order.end()), (std::vector<std::size_t>{M::kN, M::kK}));
}

TEST(McGheeVonHippel, SolveLnNuIsTheIsothermsRootWithItsGradient) {
  const McGheeVonHippel& model = NonCooperative();
  for (double n : {1.0, 2.7, 37.0})
    for (double lnL : {-14.0, -9.0, -4.0}) {
      const double lnK = std::log(2e5);
      const BoundDensity root = SolveBoundDensity(lnL, lnK, n, -3.0);
      double gradient[2] = {NAN, NAN};
      EXPECT_EQ(model.SolveLnNu(lnL, At(lnK, n), -3.0, gradient), root.lnNu) << n << " " << lnL;
      EXPECT_EQ(gradient[M::kK], root.dLnNuDLnK);
      EXPECT_EQ(gradient[M::kN], root.dLnNuDn);
      // The root never reaches the ceiling, the ln ν of a full lattice.
      EXPECT_LT(root.lnNu, model.LnNuCeiling(At(lnK, n)));
      EXPECT_EQ(model.LnNuCeiling(At(lnK, n)), -std::log(n));
    }
}

// Exact points of the isotherm at ln K, n.
StartData ExactPoints(double lnK, double n, std::vector<double>& lnNu, std::vector<double>& lnL) {
  for (double s : {0.1, 0.25, 0.4, 0.55, 0.7, 0.85}) {
    const double nu = s / n, a = 1.0 - (n - 1.0) * nu, b = 1.0 - n * nu;
    lnNu.push_back(std::log(nu));
    lnL.push_back(std::log(nu) - lnK - std::log(b) - (n - 1.0) * std::log(b / a));
  }
  return StartData{lnNu, lnL};
}

TEST(McGheeVonHippel, StartScansNearTheTruthAndRefinesOverKOnly) {
  const McGheeVonHippel& model = NonCooperative();
  for (double n : {1.3, 4.83, 21.0}) {
    std::vector<double> lnNu, lnL;
    const StartData data = ExactPoints(std::log(3e5), n, lnNu, lnL);
    // A refinement that moves nothing and reports the sum of squares where it is asked.
    std::vector<std::vector<double>> asked;
    const Refine refine = [&](std::vector<double> theta, std::span<const std::size_t> free, double, int) {
      EXPECT_EQ(std::vector<std::size_t>(free.begin(), free.end()), std::vector<std::size_t>{M::kK});
      asked.push_back(theta);
      double S = 0.0, gradient[2];
      for (std::size_t i = 0; i < lnNu.size(); ++i) {
        const double r = lnNu[i] - model.SolveLnNu(lnL[i], theta, NAN, gradient);
        S += r * r;
      }
      return Refined{theta, S};
    };
    const Refined start = model.Start(data, refine);
    // The scan's two best n are refined, and the better kept: on exact data, the scan values on
    // either side of the truth are the nearest (the grid is about 20 % wide).
    ASSERT_EQ(asked.size(), 2u) << n;
    EXPECT_NEAR(start.theta[M::kN], n, 0.2 * n) << n;
    EXPECT_NEAR(start.theta[M::kK], std::log(3e5), 0.5) << n;
    EXPECT_TRUE(start.theta == asked[0] || start.theta == asked[1]) << n;
  }
}

TEST(McGheeVonHippel, StartBeyondSaturationAtEveryNFallsBackToNOfOne) {
  // ν ≥ 1 at every point: beyond a full lattice for every n the scan tries.
  const std::vector<double> lnNu = {std::log(1.2), std::log(1.5), std::log(2.0)};
  const std::vector<double> lnL = {std::log(1e-6), std::log(2e-6), std::log(4e-6)};
  std::vector<std::vector<double>> asked;
  const Refine refine = [&](std::vector<double> theta, std::span<const std::size_t>, double, int) {
    asked.push_back(theta);
    return Refined{theta, 1.0};
  };
  const Refined start = NonCooperative().Start(StartData{lnNu, lnL}, refine);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(start.theta[M::kN], 1.0);
  // The mean ln(ν/L) of the points.
  EXPECT_NEAR(start.theta[M::kK], (lnNu[0] - lnL[0] + lnNu[1] - lnL[1] + lnNu[2] - lnL[2]) / 3.0, 1e-12);
}

}  // namespace
}  // namespace orvalen::models
