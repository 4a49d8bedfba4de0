// The fit engine on the cooperative model: exact data from the model give back n, K and ω.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/engine/FitEngine.h"
#include "models/Cooperative.h"

namespace orvalen::fit {
namespace {

using C = models::Cooperative;

// ln ν and ln L of points from 5 % to 85 % of a full lattice, L from the model's own ν/L in extended
// precision: data the model fits exactly.
FitData ExactData(double K, double n, double omega, int points) {
  std::vector<Extended> values(3);
  values[C::kK] = K;
  values[C::kN] = n;
  values[C::kOmega] = omega;
  FitData data;
  for (int i = 0; i < points; ++i) {
    const Extended nu = (0.05L + 0.8L * i / (points - 1)) / static_cast<Extended>(n);
    const Extended L = nu / models::CooperativeLattice().NuOverL(nu, values);
    data.lnNu.push_back(static_cast<double>(std::log(nu)));
    data.lnL.push_back(static_cast<double>(std::log(L)));
  }
  data.pairs = data.lnNu.size();
  return data;
}

TEST(CooperativeFit, RecoversNKAndOmegaFromExactData) {
  struct Case {
    double K, n, omega;
  };
  const Case kCases[] = {{1e5, 3.0, 5.0}, {1e6, 5.0, 0.3}, {3e4, 2.4, 30.0}, {2e5, 4.0, 1.0}};
  for (const Case& c : kCases) {
    const FitResult r = FitModel(models::CooperativeLattice(), ExactData(c.K, c.n, c.omega, 24));
    ASSERT_TRUE(r.fitted) << c.n;
    EXPECT_NEAR(r.Of("n").value / c.n, 1.0, 1e-6) << c.n << " " << c.omega;
    EXPECT_NEAR(r.Of("K").value / c.K, 1.0, 1e-6) << c.n << " " << c.omega;
    EXPECT_NEAR(r.Of("omega").value / c.omega, 1.0, 1e-6) << c.n << " " << c.omega;
    EXPECT_FALSE(r.AnyAtBound()) << c.n << " " << c.omega;
  }
}

}  // namespace
}  // namespace orvalen::fit
