// The global fit: several titrations of one system fitted together, the shared parameters once.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "analyses/global/GlobalFit.h"
#include "analyses/global/SharedBlocks.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "support/FitTitrations.h"

namespace orvalen::fit {
namespace {

using N = models::McGheeVonHippel;
using C = models::Cooperative;

GlobalOptions Options(const models::BindingModel& model, const char* shared) {
  GlobalOptions options;
  options.model = &model;
  options.fit.errors = {ErrorKind::Both, 1.0};
  EXPECT_TRUE(ParseShared(model, shared, options.shared)) << shared;
  return options;
}

// Exact non-cooperative titrations at different [DNA]_o and over different ranges of saturation.
std::vector<FitInput> ExactTitrations(double n, const std::vector<double>& Ks, double scatter = 0.0) {
  const std::vector<std::vector<Extended>> ranges = {
      {0.05L, 0.12L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L, 0.7L},
      {0.1L, 0.2L, 0.3L, 0.45L, 0.6L, 0.72L, 0.8L, 0.88L, 0.93L},
      {0.08L, 0.15L, 0.22L, 0.3L, 0.38L, 0.45L, 0.52L, 0.6L, 0.67L, 0.74L, 0.82L, 0.9L}};
  const Extended dna[] = {2e-5L, 5e-5L, 1e-4L};
  std::vector<FitInput> inputs;
  for (std::size_t t = 0; t < Ks.size(); ++t) {
    testing::Titration titration = testing::ModelTitration(dna[t % 3], Ks[t], n, ranges[t % 3]);
    if (scatter > 0.0) titration = testing::WithScatter(titration, scatter * (1.0 + 0.5 * t));
    inputs.push_back(testing::InputOf(titration));
  }
  return inputs;
}

TEST(GlobalFit, RecoversTheSharedParametersFromExactData) {
  struct Case {
    const char* shared;
    double n;
    std::vector<double> Ks;
  };
  for (const Case& c : {Case{"all", 4.2, {3e5, 3e5, 3e5}}, Case{"n", 6.5, {1e5, 4e5, 2e6}}, Case{"K", 2.5, {5e4, 5e4}}}) {
    SCOPED_TRACE(c.shared);
    const GlobalFit g = FitGlobal(ExactTitrations(c.n, c.Ks), Options(models::NonCooperative(), c.shared));
    ASSERT_TRUE(g.fitted) << g.failure;
    ASSERT_EQ(g.titrations.size(), c.Ks.size());
    for (std::size_t t = 0; t < c.Ks.size(); ++t) {
      const FitResult& f = g.titrations[t].global;
      EXPECT_NEAR(f.estimates[N::kN].value, c.n, 1e-6 * c.n);
      EXPECT_NEAR(std::log(f.estimates[N::kK].value), std::log(c.Ks[t]), 1e-6);
    }
    // The joint fit has one coordinate per shared parameter and one per titration for the others.
    const std::size_t shared = g.SharedCount();
    EXPECT_EQ(g.joint.estimates.size(), shared + (2 - shared) * c.Ks.size());
  }
}

TEST(GlobalFit, SharesNOnlyWithKPerTitration) {
  const GlobalFit g = FitGlobal(ExactTitrations(5.0, {1e5, 1e6, 1e7}, 0.01), Options(models::NonCooperative(), "n"));
  ASSERT_TRUE(g.fitted) << g.failure;
  const double n = g.Shared(N::kN).value;
  for (const GlobalTitration& t : g.titrations) {
    EXPECT_EQ(t.global.estimates[N::kN].value, n);
    EXPECT_TRUE(t.global.estimates[N::kN].profiled);
    // K is the titration's own: no profile, its asymptotic interval about its own value.
    EXPECT_FALSE(t.global.estimates[N::kK].profiled);
    EXPECT_LT(t.global.estimates[N::kK].asymptotic.low.value, t.global.estimates[N::kK].value);
  }
  EXPECT_NEAR(std::log10(g.titrations[2].global.estimates[N::kK].value), 7.0, 0.1);
  // The shared n's profile interval holds the truth and is narrower than any titration's own.
  const Estimate& shared = g.Shared(N::kN);
  EXPECT_LT(shared.profile.low.value, 5.0);
  EXPECT_GT(shared.profile.high.value, 5.0);
  for (const GlobalTitration& t : g.titrations) EXPECT_LT(shared.se, t.alone.estimates[N::kN].se);
}

TEST(GlobalFit, TheAgreementTestNamesTheTitrationThatDisagrees) {
  std::vector<FitInput> agree = ExactTitrations(4.0, {2e5, 2e5, 2e5}, 0.01);
  const GlobalFit same = FitGlobal(agree, Options(models::NonCooperative(), "all"));
  ASSERT_TRUE(same.fitted);
  EXPECT_TRUE(same.agreement.test.made);
  EXPECT_FALSE(same.agreement.Disagree()) << same.agreement.test.p;

  // The odd titration as noisy as the others, and far more precise: the shared estimate follows a
  // precise one, so that the others lie further from it than it does.
  for (double scatter : {0.01, 0.001}) {
    SCOPED_TRACE(scatter);
    std::vector<FitInput> odd = agree;
    odd[1] = ExactTitrations(5.5, {2e5}, scatter)[0];
    const GlobalFit differ = FitGlobal(odd, Options(models::NonCooperative(), "all"));
    ASSERT_TRUE(differ.fitted);
    EXPECT_TRUE(differ.agreement.Disagree()) << differ.agreement.test.p;
    EXPECT_EQ(differ.agreement.furthest, 1u);
    EXPECT_EQ(differ.agreement.parameter, N::kN);
    EXPECT_EQ(differ.agreement.test.extra, 4u);
  }
}

TEST(GlobalFit, IntervalsAndTestAllowForEachTitrationsEstimatedSigma) {
  const GlobalFit g = FitGlobal(ExactTitrations(4.0, {2e5, 2e5, 2e5}, 0.01), Options(models::NonCooperative(), "all"));
  ASSERT_TRUE(g.fitted);
  // The Welch–James reference has fewer degrees of freedom than the pooled residuals, and a scale
  // above q; the shared n's interval is wider than t(m − P) standard errors would make it.
  EXPECT_GT(g.agreement.welch.scale, 4.0);
  EXPECT_LT(g.agreement.welch.dof, static_cast<double>(g.agreement.test.dof));
  const Estimate& n = g.Shared(N::kN);
  EXPECT_GT(n.asymptotic.high.value - n.value, g.joint.t * n.se);
  // One titration's blocks give its own degrees of freedom back.
  const FitResult& alone = g.titrations[0].alone;
  const SharedBlocks one = SharedBlocksOf(g.shared, {&alone});
  ASSERT_TRUE(one.made);
  EXPECT_NEAR(IntervalDof(one, 0), static_cast<double>(alone.pointsUsed - 2), 1e-9);
}

TEST(GlobalFit, CooperativeModelSharesOmega) {
  // Exact cooperative data at ω = 20 from the tests' own closed form.
  std::vector<FitInput> inputs;
  const Extended dna[] = {3e-5L, 8e-5L};
  for (int t = 0; t < 2; ++t) {
    testing::Titration titration{dna[t], {}, {}};
    for (int i = 0; i < 14; ++i) {
      const Extended nu = (0.06L + (0.55L + 0.2L * t) * i / 13) / 3.0L;
      titration.bound.push_back(nu * dna[t]);
      titration.freeLigand.push_back(orvalen::testing::CooperativeFreeLigand(1e5L, 3.0L, 20.0L, nu));
    }
    inputs.push_back(testing::InputOf(titration));
  }
  const GlobalFit g = FitGlobal(inputs, Options(models::CooperativeLattice(), "all"));
  ASSERT_TRUE(g.fitted) << g.failure;
  EXPECT_NEAR(g.Shared(C::kN).value, 3.0, 3e-6);
  EXPECT_NEAR(std::log(g.Shared(C::kK).value), std::log(1e5), 1e-6);
  EXPECT_NEAR(std::log(g.Shared(C::kOmega).value), std::log(20.0), 1e-6);
}

TEST(GlobalFit, RefusesWhatCannotBeFitted) {
  const std::vector<FitInput> two = ExactTitrations(4.0, {2e5, 2e5});
  GlobalOptions options = Options(models::NonCooperative(), "all");
  EXPECT_THROW(FitGlobal(std::span(two).first(1), options), std::invalid_argument);
  options.shared = {true};
  EXPECT_THROW(FitGlobal(two, options), std::invalid_argument);
  // A titration too short to fit alone is said, not fitted.
  std::vector<FitInput> shortOne = two;
  shortOne[1].nu.resize(2);
  shortOne[1].freeLigand.resize(2);
  const GlobalFit g = FitGlobal(shortOne, Options(models::NonCooperative(), "all"));
  EXPECT_FALSE(g.fitted);
  EXPECT_EQ(g.failure, "titration 2 has fewer than 3 usable points");
}

TEST(GlobalFit, SharedTextsReadBack) {
  struct Case {
    const models::BindingModel* model;
    const char* text;
    bool valid;
    const char* canonical;
  };
  const Case cases[] = {
      {&models::NonCooperative(), "all", true, "all"},     {&models::NonCooperative(), "n", true, "n"},
      {&models::NonCooperative(), "K,n", true, "all"},     {&models::CooperativeLattice(), "n,w", true, "n,omega"},
      {&models::CooperativeLattice(), "omega", true, "omega"}, {&models::NonCooperative(), "w", false, ""},
      {&models::NonCooperative(), "n,n", false, ""},       {&models::NonCooperative(), "", false, ""},
      {&models::NonCooperative(), "n,", false, ""},
  };
  for (const Case& c : cases) {
    std::vector<bool> shared;
    EXPECT_EQ(ParseShared(*c.model, c.text, shared), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(SharedText(*c.model, shared), c.canonical) << c.text;
    }
  }
}

}  // namespace
}  // namespace orvalen::fit
