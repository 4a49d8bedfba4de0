// The signal fit: the mass balance's root, and K, n and the signal's coefficients from exact signal data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/signal/SignalFit.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "support/FitTitrations.h"
#include "support/Titrations.h"

namespace orvalen::fit {
namespace {

using N = models::McGheeVonHippel;
using testing::ExactSignal;

TEST(MassBalance, RootAtItsEnds) {
  // Binding so tight that nearly all ligand is bound, so weak that nearly none is, and between.
  struct Case {
    double K, total;
  };
  const double dna = 5e-5, n = 4.0;
  for (const Case& c : {Case{1e10, 1e-6}, Case{1e2, 1e-5}, Case{1e5, 8e-6}, Case{1e5, 1e-3}}) {
    SCOPED_TRACE(c.K);
    const std::vector<double> theta = {std::log(c.K), n};
    std::vector<double> gradient(2);
    const MassBalanceRoot root = SolveMassBalance(models::NonCooperative(), theta, c.total, dna, NAN, gradient);
    const double L = std::exp(root.lnL), B = dna * std::exp(root.lnNu);
    EXPECT_NEAR((L + B) / c.total, 1.0, 1e-13);
    EXPECT_GT(L, 0.0);
    EXPECT_LT(L, c.total);
    // ν is on the isotherm at L, by the tests' own formula.
    EXPECT_NEAR(static_cast<double>(orvalen::testing::ModelFreeLigand(c.K, n, std::exp(root.lnNu))) / L, 1.0, 1e-9);
  }
}

TEST(SignalFit, RecoversItsParametersFromExactData) {
  struct Case {
    const char* what;
    bool freeGiven, offset;
  };
  const double K = 2e5, n = 4.5, dna = 4e-5, sb = 6e3, sf = 1.2e4, s0 = 0.03;
  for (const Case& c : {Case{"s_f given", true, false}, Case{"s_f fitted", false, false}, Case{"offset fitted", true, true}}) {
    SCOPED_TRACE(c.what);
    SignalOptions options;
    options.binding = &models::NonCooperative();
    if (c.freeGiven) options.freeSignal = sf;
    options.offset = c.offset;
    const SignalFit f = FitSignal(ExactSignal(K, n, dna, sb, sf, c.offset ? s0 : 0.0, 24), options);
    ASSERT_TRUE(f.fit.fitted);
    EXPECT_NEAR(f.fit.estimates[N::kN].value, n, 1e-6 * n);
    EXPECT_NEAR(std::log(f.fit.estimates[N::kK].value), std::log(K), 1e-6);
    EXPECT_NEAR(f.boundSignal / sb, 1.0, 1e-6);
    EXPECT_NEAR(f.freeSignal / sf, 1.0, 1e-6);
    if (c.offset) {
      EXPECT_NEAR(f.offset, s0, 1e-6 * s0);
    }
    EXPECT_FALSE(f.signalsAlike);
    // The pairs the fitted coefficients imply are the titration's own.
    ASSERT_EQ(f.derived.nu.size(), 24u);
    EXPECT_NEAR(f.derived.nu.back() * n, 0.9, 1e-6);
  }
}

TEST(SignalFit, RecoversOmegaOfTheCooperativeModel) {
  // ω = 8 from the tests' own closed form, [DNA] diluted point by point.
  const double K = 5e4, n = 3.0, omega = 8.0, sb = 4e3, sf = 1.2e4;
  SignalInput input;
  for (int i = 0; i < 24; ++i) {
    const double dna = 5e-5 * (1.0 - 0.01 * i);
    const Extended nu = (0.05L + 0.85L * i / 23) / static_cast<Extended>(n);
    const Extended L = orvalen::testing::CooperativeFreeLigand(K, n, omega, nu);
    const Extended B = static_cast<Extended>(dna) * nu;
    input.totalLigand.push_back(static_cast<double>(L + B));
    input.totalDna.push_back(dna);
    input.signal.push_back(static_cast<double>(sf * L + sb * B));
  }
  SignalOptions options;
  options.binding = &models::CooperativeLattice();
  options.freeSignal = sf;
  const SignalFit f = FitSignal(input, options);
  ASSERT_TRUE(f.fit.fitted);
  using C = models::Cooperative;
  EXPECT_NEAR(f.fit.estimates[C::kN].value, n, 1e-6 * n);
  EXPECT_NEAR(std::log(f.fit.estimates[C::kK].value), std::log(K), 1e-6);
  EXPECT_NEAR(std::log(f.fit.estimates[C::kOmega].value), std::log(omega), 1e-6);
  EXPECT_NEAR(f.boundSignal / sb, 1.0, 1e-6);
}

TEST(SignalFit, SaysWhenTheBoundSignalIsTheFreeOne) {
  SignalOptions options;
  options.binding = &models::NonCooperative();
  options.freeSignal = 1e4;
  SignalInput input = ExactSignal(2e5, 4.0, 4e-5, 1e4, 1e4, 0.0, 20);
  // A little scatter, or the fit is exact and any difference is told.
  for (std::size_t i = 0; i < input.signal.size(); ++i) input.signal[i] *= 1.0 + 0.003 * std::sin(3.0 * i);
  const SignalFit f = FitSignal(input, options);
  EXPECT_TRUE(f.signalsAlike);
}

}  // namespace
}  // namespace orvalen::fit
