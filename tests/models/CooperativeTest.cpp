// The cooperative model against the exact statistics of an infinite lattice, its limit at ω = 1, and the
// root with its gradient.
#include "models/Cooperative.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/CooperativeShape.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::models {
namespace {

using C = Cooperative;

// The oracle: for an integer site size n, the grand partition function of an infinite lattice grows as
// 1/z per unit, z the smallest positive root of (1 − z)(1 − ωx zⁿ) − x zⁿ⁺¹ = 0 with x = KL, and the
// bound amount is ν = −d ln z / d ln x. The root by bisection in extended precision, its derivative by
// the implicit-function theorem; nothing of the closed form under test.
Extended OracleNu(int n, Extended omega, Extended x) {
  const auto P = [&](Extended z) {
    const Extended zn = std::pow(z, static_cast<Extended>(n));
    return (1.0L - z) * (1.0L - omega * x * zn) - x * zn * z;
  };
  // P(0) = 1 and P(1) = −x: the smallest root is the first sign change on a fine scan from 0.
  Extended low = 0.0L, high = 1.0L;
  const int kScan = 4000;
  for (int i = 1; i <= kScan; ++i) {
    const Extended z = static_cast<Extended>(i) / kScan;
    if (P(z) <= 0.0L) {
      high = z;
      low = static_cast<Extended>(i - 1) / kScan;
      break;
    }
  }
  for (int i = 0; i < 200; ++i) {
    const Extended middle = 0.5L * (low + high);
    if (middle <= low || middle >= high) break;
    (P(middle) > 0.0L ? low : high) = middle;
  }
  const Extended z = 0.5L * (low + high);
  const Extended zn = std::pow(z, static_cast<Extended>(n));
  const Extended dPdx = -(1.0L - z) * omega * zn - zn * z;
  const Extended dPdz = -(1.0L - omega * x * zn) - (1.0L - z) * omega * x * n * zn / z - x * (n + 1) * zn;
  const Extended dzdx = -dPdx / dPdz;
  return -x / z * dzdx;
}

std::vector<Extended> Values(Extended K, Extended n, Extended omega) {
  std::vector<Extended> v(3);
  v[C::kK] = K;
  v[C::kN] = n;
  v[C::kOmega] = omega;
  return v;
}

std::vector<double> Theta(double lnK, double n, double lnOmega) {
  std::vector<double> t(3);
  t[C::kK] = lnK;
  t[C::kN] = n;
  t[C::kOmega] = lnOmega;
  return t;
}

TEST(Cooperative, ClosedFormIsTheLatticeStatistics) {
  // ν/L of the closed form at the oracle's ν, and the root of the closed form at the oracle's L, over
  // site sizes, cooperativities from strongly anti- to strongly cooperative, and loadings from sparse to
  // nearly full. Near a full lattice at large ω, ν/L at a given ν loses the digits of 1 − nν, so there
  // the root at a given L is what is compared.
  const Extended K = 1.0L;
  for (int n : {1, 2, 3, 5, 8}) {
    for (Extended omega : {0.05L, 0.3L, 1.0L, 3.0L, 30.0L, 200.0L}) {
      for (Extended x : {1e-3L, 0.05L, 0.5L, 3.0L, 40.0L}) {
        const Extended nu = OracleNu(n, omega, x);
        const Extended full = 1.0L - n * nu;
        ASSERT_GT(full, 0.0L) << n << " " << omega << " " << x;
        if (full > 1e-3L) {
          const Extended nuOverL = CooperativeLattice().NuOverL(nu, Values(K, n, omega));
          EXPECT_NEAR(static_cast<double>(nuOverL / (K * nu / x)), 1.0, 1e-12) << n << " " << omega << " " << x;
        }
        std::vector<double> gradient(3);
        const double lnNu = CooperativeLattice().SolveLnNu(std::log(static_cast<double>(x)), Theta(0.0, n, std::log(static_cast<double>(omega))), NAN, gradient);
        EXPECT_NEAR(std::exp(lnNu) / static_cast<double>(nu), 1.0, 1e-12) << n << " " << omega << " " << x;
        Extended root = 0.0L;
        ASSERT_TRUE(CooperativeLattice().NuAtFreeLigand(x / K, Values(K, n, omega), root));
        EXPECT_NEAR(static_cast<double>(root / nu), 1.0, 1e-15) << n << " " << omega << " " << x;
      }
    }
  }
}

TEST(Cooperative, IsTheNonCooperativeModelAtOmegaOneAndSmoothBesideIt) {
  // Site sizes that are not whole numbers too: the closed form holds for any n ≥ 1.
  for (Extended n : {1.0L, 2.6L, 4.0L, 11.3L}) {
    for (Extended s : {0.02L, 0.3L, 0.7L, 0.95L}) {
      const Extended nu = s / n;
      std::vector<Extended> plain(2);
      plain[McGheeVonHippel::kK] = 2e5L;
      plain[McGheeVonHippel::kN] = n;
      const Extended expected = NonCooperative().NuOverL(nu, plain);
      const Extended at = CooperativeLattice().NuOverL(nu, Values(2e5L, n, 1.0L));
      EXPECT_LE(std::fabs(at / expected - 1.0L), 1e-17L) << n << " " << s;
      // A hair from ω = 1 the isotherm moves by about that hair, never by a 0/0.
      for (Extended omega : {1.0L - 1e-9L, 1.0L + 1e-9L}) {
        const Extended near = CooperativeLattice().NuOverL(nu, Values(2e5L, n, omega));
        EXPECT_LE(std::fabs(near / expected - 1.0L), 1e-7L) << n << " " << s << " " << omega;
      }
    }
  }
}

// The fits' double-precision form of G with its written-out derivatives, against the extended-precision
// form the curves use and its central differences, over site sizes, ω on both sides of 1 (and next to
// it) and binding from nearly none to nearly a full lattice.
TEST(Cooperative, FitsFormAndItsDerivativesAreTheCurvesForm) {
  for (double n : {1.0, 2.5, 6.0}) {
    for (double omega : {0.01, 0.5, 1.0 - 1e-9, 1.0, 3.0, 300.0}) {
      for (double s : {0.01, 0.3, 0.9, 0.999}) {
        SCOPED_TRACE(testing::Message() << n << " " << omega << " " << s);
        const double nu = s / n;
        const CooperativeShape fast(nu, n, omega);
        const auto G = [](long double x, long double size, long double w) {
          return CooperativeLogShape<long double>(x, size, w);
        };
        const long double g = G(nu, n, omega);
        // 1 − nν a thousandth of 1 loses three digits to its own rounding, in either form.
        EXPECT_NEAR(fast.G(), static_cast<double>(g), 1e-12 * std::max(1.0L, std::fabs(g)));
        const long double h = 1e-6L;
        const long double dLnNu = (G(nu * expl(h), n, omega) - G(nu * expl(-h), n, omega)) / (2 * h);
        const long double dN = (G(nu, n + h, omega) - G(nu, n - h, omega)) / (2 * h);
        const long double dLnOmega = (G(nu, n, omega * expl(h)) - G(nu, n, omega * expl(-h))) / (2 * h);
        const std::pair<double, long double> kDerivatives[] = {
            {fast.DLnNu(), dLnNu}, {fast.DN(), dN}, {fast.DLnOmega(), dLnOmega}};
        for (const auto& [got, want] : kDerivatives)
          EXPECT_NEAR(got, static_cast<double>(want), 1e-6 * std::max(1.0L, std::fabs(want)));
      }
    }
  }
}

TEST(Cooperative, GradientOfTheRootIsItsDerivative) {
  struct Case {
    double lnK, n, lnOmega, lnL;
  };
  const Case kCases[] = {{std::log(1e5), 3.0, std::log(5.0), std::log(4e-6)},
                         {std::log(2e4), 6.5, std::log(0.2), std::log(3e-5)},
                         {std::log(1e6), 1.5, std::log(40.0), std::log(8e-7)},
                         {std::log(3e5), 12.0, std::log(2.0), std::log(1e-6)}};
  for (const Case& c : kCases) {
    std::vector<double> gradient(3), ignored(3);
    const std::vector<double> theta = Theta(c.lnK, c.n, c.lnOmega);
    const double lnNu = CooperativeLattice().SolveLnNu(c.lnL, theta, NAN, gradient);
    // The slope in ln L, which the error models weigh, against a central difference of the root.
    const double h = 1e-5;
    const double slope = (CooperativeLattice().SolveLnNu(c.lnL + h, theta, NAN, ignored) -
                          CooperativeLattice().SolveLnNu(c.lnL - h, theta, NAN, ignored)) /
                         (2.0 * h);
    EXPECT_NEAR(CooperativeLattice().SlopeInLnL(c.lnL, theta, lnNu), slope, 1e-6 * std::max(1.0, slope)) << c.n;
    for (std::size_t j = 0; j < 3; ++j) {
      std::vector<double> up = theta, down = theta;
      up[j] += h;
      down[j] -= h;
      const double difference = (CooperativeLattice().SolveLnNu(c.lnL, up, NAN, ignored) -
                                 CooperativeLattice().SolveLnNu(c.lnL, down, NAN, ignored)) /
                                (2.0 * h);
      EXPECT_NEAR(gradient[j], difference, 1e-6 * std::max(1.0, std::abs(difference))) << c.n << " " << j;
    }
  }
}

TEST(Cooperative, RootStaysInsideTheLatticeFromAnyStart) {
  const std::vector<double> theta = Theta(std::log(1e6), 4.0, std::log(100.0));
  std::vector<double> gradient(3);
  for (double guess : {static_cast<double>(NAN), -30.0, -1.3862943611198906, -1.4, 0.0}) {
    const double lnNu = CooperativeLattice().SolveLnNu(std::log(5e-6), theta, guess, gradient);
    EXPECT_LT(4.0 * std::exp(lnNu), 1.0) << guess;
    EXPECT_GT(gradient[C::kK], 0.0) << guess;
  }
}

}  // namespace
}  // namespace orvalen::models
