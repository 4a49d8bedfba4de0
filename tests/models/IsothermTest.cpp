#include "models/Isotherm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalen::models {
namespace {

// The isotherm's two sides, ln(ν/L) − ln K − ln X(ν), zero at the root.
double Imbalance(double lnNu, double lnL, double lnK, double n) {
  const double nu = std::exp(lnNu);
  return lnNu - lnL - lnK - n * std::log1p(-n * nu) + (n - 1.0) * std::log1p(-(n - 1.0) * nu);
}

struct Case {
  double n, K, L;
};
const Case kCases[] = {
    {1.0, 1e5, 1e-6},   {1.0, 1e5, 1e-3},    {2.7, 3e4, 2e-5},  {4.35, 1e6, 3e-7},
    {9.9, 2e6, 1e-5},   {37.0, 1e4, 1e-3},   {100.0, 1e7, 1e-7}, {1.0001, 5e5, 4e-6},
};

TEST(SolveBoundDensity, SolvesTheIsothermInsideTheDomain) {
  for (const Case& c : kCases) {
    const double lnL = std::log(c.L), lnK = std::log(c.K);
    const BoundDensity root = SolveBoundDensity(lnL, lnK, c.n);
    const double nu = std::exp(root.lnNu);
    EXPECT_GT(nu, 0.0) << c.n;
    EXPECT_GT(1.0 - c.n * nu, 0.0) << c.n;
    EXPECT_NEAR(Imbalance(root.lnNu, lnL, lnK, c.n), 0.0, 1e-12) << c.n << " " << c.L;
    // A start far from the root gives the same root.
    EXPECT_NEAR(SolveBoundDensity(lnL, lnK, c.n, -60.0).lnNu, root.lnNu, 1e-12) << c.n;
    EXPECT_NEAR(SolveBoundDensity(lnL, lnK, c.n, -std::log(c.n) - 1e-12).lnNu, root.lnNu, 1e-12) << c.n;
  }
}

TEST(SolveBoundDensity, StaysInsideTheDomainAtItsEnds) {
  for (double n : {1.0, 3.3, 100.0}) {
    const double lnK = std::log(1e6);
    // Almost no free ligand: ν → KL.
    const BoundDensity low = SolveBoundDensity(std::log(1e-26), lnK, n);
    EXPECT_NEAR(low.lnNu, lnK + std::log(1e-26), 1e-12) << n;
    EXPECT_NEAR(low.dLnNuDLnK, 1.0, 1e-12) << n;
    // A flood of free ligand: ν rises towards 1/n, never reaching it.
    double previous = low.lnNu;
    for (double L : {1.0, 1e3, 1e30, 1e300}) {
      const BoundDensity high = SolveBoundDensity(std::log(L), lnK, n);
      const double nu = std::exp(high.lnNu);
      EXPECT_GT(1.0 - n * nu, 0.0) << n << " " << L;
      EXPECT_GE(high.lnNu, previous) << n << " " << L;
      // Near saturation the isotherm is steep in ln ν: the root is judged by the step it would still take.
      const double slope = 1.0 / high.dLnNuDLnK;
      EXPECT_LE(std::abs(Imbalance(high.lnNu, std::log(L), lnK, n)) / slope, 1e-12) << n << " " << L;
      EXPECT_TRUE(std::isfinite(high.dLnNuDLnK) && std::isfinite(high.dLnNuDn)) << n << " " << L;
      previous = high.lnNu;
    }
    EXPECT_GT(n * std::exp(previous), 0.99) << n;
  }
}

TEST(SolveBoundDensity, DerivativesMatchTheChangeOfTheRoot) {
  for (const Case& c : kCases) {
    if (c.n + 1e-4 > 100.0 || c.n - 1e-4 < 1.0) continue;
    const double lnL = std::log(c.L), lnK = std::log(c.K);
    const BoundDensity root = SolveBoundDensity(lnL, lnK, c.n);
    const double h = 1e-5;
    const double byK = (SolveBoundDensity(lnL, lnK + h, c.n).lnNu - SolveBoundDensity(lnL, lnK - h, c.n).lnNu) / (2 * h);
    const double byN = (SolveBoundDensity(lnL, lnK, c.n + h).lnNu - SolveBoundDensity(lnL, lnK, c.n - h).lnNu) / (2 * h);
    EXPECT_NEAR(root.dLnNuDLnK, byK, 1e-6 * (1.0 + std::abs(byK))) << c.n;
    EXPECT_NEAR(root.dLnNuDn, byN, 1e-6 * (1.0 + std::abs(byN))) << c.n;
  }
}

}  // namespace
}  // namespace orvalen::models
