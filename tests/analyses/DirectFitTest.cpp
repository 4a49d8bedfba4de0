#include "analyses/direct/DirectFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "support/FitTitrations.h"
#include "analyses/engine/Residuals.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::fit {
namespace {

using namespace orvalen::fit::testing;

struct ExactCase {
  Extended n, K, dnaTotal;
};
const ExactCase kExact[] = {
    {1.0L, 2e5L, 5e-5L}, {1.37L, 3e4L, 2e-5L}, {2.5L, 1e6L, 4e-5L}, {4.83L, 2.2e5L, 1e-4L},
    {7.21L, 1e7L, 3e-6L}, {9.96L, 1.5e4L, 6e-5L}, {23.4L, 4e5L, 1e-3L},
};

TEST(FitIsotherm, RecoversNAndKFromExactModelData) {
  const models::BindingModel& model = models::NonCooperative();
  for (const ExactCase& c : kExact) {
    const FitInput input = InputOf(ModelTitration(c.dnaTotal, c.K, c.n, kSaturations));
    const FitResult r = FitIsotherm(input);
    ASSERT_TRUE(r.fitted) << c.n;
    EXPECT_EQ(r.model, &model);
    EXPECT_NEAR(r.Of("n").value, static_cast<double>(c.n), 1e-6 * static_cast<double>(c.n)) << c.n;
    EXPECT_NEAR(r.Of("K").value, static_cast<double>(c.K), 1e-6 * static_cast<double>(c.K)) << c.n;
    EXPECT_EQ(r.Of("K").value, std::exp(r.Of("K").coordinate)) << c.n;  // the coordinate is ln K
    EXPECT_LT(r.residualSd, 1e-9) << c.n;
    EXPECT_EQ(r.pointsUsed, kSaturations.size());
    EXPECT_TRUE(r.converged) << c.n;
    // The curve and the residuals the figures draw agree with the data.
    for (double residual : ResidualsAt(model, DataOf(input), r.Coordinates())) EXPECT_NEAR(residual, 0.0, 1e-8) << c.n;
    EXPECT_NEAR(std::exp(LnNuAt(model, std::log(input.freeLigand[3]), r.Coordinates())), input.nu[3],
                1e-8 * input.nu[3])
        << c.n;
    // n = 1 is the lower bound itself, reached and reported; K has no bound to reach.
    EXPECT_EQ(r.Of("n").atBound, c.n == 1.0L) << c.n;
    EXPECT_FALSE(r.Of("K").atBound) << c.n;
  }
}

TEST(FitIsotherm, IntervalsHoldTheEstimateAndWidenWithTheScatter) {
  const Titration exact = ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations);
  const FitResult narrow = FitIsotherm(InputOf(WithScatter(exact, 0.01)));
  const FitResult wide = FitIsotherm(InputOf(WithScatter(exact, 0.04)));
  for (const FitResult* r : {&narrow, &wide}) {
    ASSERT_TRUE(r->fitted && r->asymptotic);
    EXPECT_TRUE(r->converged && r->identifiable && !r->AnyAtBound());
    for (const char* key : {"n", "K"}) {
      const Estimate& e = r->Of(key);
      EXPECT_FALSE(e.profile.low.open || e.profile.high.open) << key;
      EXPECT_LT(e.profile.low.value, e.value) << key;
      EXPECT_GT(e.profile.high.value, e.value) << key;
    }
    // The profile and the asymptotic interval agree roughly when the model is near-linear.
    const Estimate& n = r->Of("n");
    EXPECT_NEAR(n.profile.high.value - n.profile.low.value, n.asymptotic.high.value - n.asymptotic.low.value,
                0.3 * (n.asymptotic.high.value - n.asymptotic.low.value));
    // ln K and n are correlated (a larger site binds fewer ligands at the same K), and the matrix is
    // symmetric with a unit diagonal.
    ASSERT_EQ(r->correlation.size(), 4u);
    EXPECT_EQ(r->correlation[0], 1.0);
    EXPECT_EQ(r->correlation[3], 1.0);
    EXPECT_EQ(r->correlation[1], r->correlation[2]);
    EXPECT_GT(std::abs(r->correlation[1]), 0.1);
    EXPECT_LT(std::abs(r->correlation[1]), 1.0);
  }
  const Estimate& narrowN = narrow.Of("n");
  const Estimate& wideN = wide.Of("n");
  EXPECT_GT(wideN.profile.high.value - wideN.profile.low.value,
            2.0 * (narrowN.profile.high.value - narrowN.profile.low.value));
  // A lower level gives a narrower interval.
  FitOptions options;
  options.level = 0.68;
  const FitResult lower = FitIsotherm(InputOf(WithScatter(exact, 0.04)), options);
  EXPECT_LT(lower.Of("K").profile.high.value - lower.Of("K").profile.low.value,
            wide.Of("K").profile.high.value - wide.Of("K").profile.low.value);
  for (double level : {0.0, 1.0, std::numeric_limits<double>::quiet_NaN()}) {
    options.level = level;
    EXPECT_THROW(FitIsotherm(InputOf(exact), options), std::invalid_argument) << level;
  }
}

TEST(FitIsotherm, BootstrapIsRepeatedBySeedAndHoldsTheEstimate) {
  const FitInput input = InputOf(WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.03));
  FitOptions options;
  options.bootstrapReplications = 50;
  options.bootstrapSeed = 12345;
  const FitResult a = FitIsotherm(input, options);
  const FitResult again = FitIsotherm(input, options);
  options.bootstrapSeed = 54321;
  const FitResult other = FitIsotherm(input, options);
  ASSERT_TRUE(a.bootstrapped);
  EXPECT_EQ(a.bootstrapReplicates, 50);
  EXPECT_EQ(a.Of("n").bootstrap.low.value, again.Of("n").bootstrap.low.value);
  EXPECT_EQ(a.Of("K").bootstrap.high.value, again.Of("K").bootstrap.high.value);
  EXPECT_NE(a.Of("n").bootstrap.low.value, other.Of("n").bootstrap.low.value);
  for (const char* key : {"n", "K"}) {
    const Estimate& e = a.Of(key);
    EXPECT_LT(e.bootstrap.low.value, e.value) << key;
    EXPECT_GT(e.bootstrap.high.value, e.value) << key;
  }
  // The estimates themselves do not depend on the bootstrap.
  EXPECT_EQ(a.Of("n").value, FitIsotherm(input).Of("n").value);
  EXPECT_FALSE(FitIsotherm(input).bootstrapped);
}

TEST(FitIsotherm, TooFewPointsGiveNoFit) {
  // Four pairs, two of them without bound or free ligand: two usable points are not enough.
  const Titration t{5e-5L, {1e-6L, 0.0L, 2e-6L, 3e-6L}, {1e-6L, 1e-6L, 2e-6L, 0.0L}};
  const FitInput input = InputOf(t);
  EXPECT_EQ(input.nu.size(), 2u);
  EXPECT_EQ(input.pairs, 4u);
  const FitResult r = FitIsotherm(input);
  EXPECT_FALSE(r.fitted);
  EXPECT_EQ(r.pointsUsed, 2u);
  EXPECT_EQ(r.pairs, 4u);
  // Still one estimate per parameter, so that whatever loops over them finds them.
  EXPECT_EQ(r.estimates.size(), 2u);
}

TEST(FitIsotherm, NBeyondItsRangeStopsAtTheBound) {
  // Data from the isotherm with n = 0.6 or 150: the best n within 1 to 100 is the bound, and the
  // interval's end on that side is open there.
  struct Case {
    Extended trueN;
    double bound;
  };
  for (const Case c : {Case{0.6L, 1.0}, Case{150.0L, 100.0}}) {
    const FitResult r = FitIsotherm(InputOf(ModelTitration(5e-5L, 1e5L, c.trueN, kSaturations)));
    ASSERT_TRUE(r.fitted);
    const Estimate& n = r.Of("n");
    EXPECT_EQ(n.value, c.bound);
    EXPECT_TRUE(n.atBound);
    EXPECT_TRUE(r.converged);
    const IntervalEnd& end = c.bound == 1.0 ? n.profile.low : n.profile.high;
    EXPECT_TRUE(end.open);
    EXPECT_EQ(end.value, c.bound);
  }
}

TEST(FitIsotherm, OneRepeatedPointIsNotIdentifiable) {
  const Titration t{5e-5L, {1e-6L, 1e-6L, 1e-6L, 1e-6L}, {2e-6L, 2e-6L, 2e-6L, 2e-6L}};
  const FitResult r = FitIsotherm(InputOf(t));
  ASSERT_TRUE(r.fitted);
  EXPECT_FALSE(r.identifiable);
  EXPECT_FALSE(r.asymptotic);
  // Any n fits with its own K: no profile end is a number that looks measured, each open end lies at
  // the parameter's bound, and no correlation is claimed.
  for (const char* key : {"n", "K"}) {
    const Interval& interval = r.Of(key).profile;
    EXPECT_TRUE(interval.low.open) << key;
    EXPECT_TRUE(interval.high.open) << key;
  }
  EXPECT_EQ(r.Of("n").profile.low.value, 1.0);
  EXPECT_EQ(r.Of("n").profile.high.value, 100.0);
  EXPECT_EQ(r.Of("K").profile.low.value, 0.0);
  EXPECT_EQ(r.Of("K").profile.high.value, INFINITY);
  EXPECT_EQ(r.correlation, (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
}

TEST(FitIsotherm, ASolverStoppedEarlySaysSo) {
  FitOptions options;
  options.maxIterations = 1;
  const Titration t = WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.04);
  const FitResult r = FitIsotherm(InputOf(t), options);
  ASSERT_TRUE(r.fitted);
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.iterations, 1);
}

}  // namespace
}  // namespace orvalen::fit
