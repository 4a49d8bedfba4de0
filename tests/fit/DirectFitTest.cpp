/*
 * Checks the direct fit of n and K to titration data, the warnings derived from results, and the
 * text report built from both. Where a known answer is needed, points are computed from the
 * isotherm with a chosen n and K, optionally disturbed by a fixed pattern, and passed through
 * MakeFitInput to FitIsotherm. Neither step draws random numbers, so a failure repeats exactly.
 * Degenerate inputs are written out by hand, and the report test fills its result field by field,
 * so its expected text depends on no solver.
 */
#include "analyses/direct/DirectFit.h"
#include "results/FitFile.h"
#include "results/Warnings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace orvalen::fit {
namespace {

// [E]_b and [E]_f made exactly from the model at the given fractions of saturation nν.
struct Titration {
  Extended dnaTotal;
  // Parallel lists: the same index in both is one titration point, so they must keep equal
  // lengths.
  std::vector<Extended> bound, freeLigand;
};
// Runs the isotherm backwards: a saturation fixes ν, and the free ligand that gives this ν follows
// in closed form, so no root finding adds error of its own. Saturations must lie above 0 and below
// 1, because b is 1 - s and the free ligand is divided by it.
Titration ModelTitration(Extended dnaTotal, Extended K, Extended n, const std::vector<Extended>& saturations) {
  Titration t{dnaTotal, {}, {}};
  for (Extended s : saturations) {
    const Extended nu = s / n;
    const Extended a = 1.0L - (n - 1.0L) * nu;
    const Extended b = 1.0L - n * nu;
    t.bound.push_back(nu * dnaTotal);
    // The isotherm ν/[E]_f = K·b·(b/a)^(n-1) solved for [E]_f. With n = 2 and s = 0.5, ν is 0.25,
    // a is 0.75 and b is 0.5, which gives [E]_f = 0.75/K.
    t.freeLigand.push_back(nu / (K * b * powl(b / a, n - 1.0L)));
  }
  return t;
}
FitInput InputOf(const Titration& t) { return MakeFitInput(t.dnaTotal, t.bound, t.freeLigand); }

// Spread from weak binding to near saturation, since a narrow stretch of the curve would fix n and
// K poorly together.
const std::vector<Extended> kSaturations = {0.08L, 0.15L, 0.22L, 0.3L, 0.38L, 0.45L,
                                            0.52L, 0.6L,  0.67L, 0.74L, 0.82L, 0.9L};

// A multiplicative pattern of a few per cent on [E]_b, the same for every run.
Titration WithScatter(Titration t, double size) {
  // The entries sum to only -0.1, so the scatter hardly shifts the bound amounts as a whole.
  static const double kPattern[] = {0.7, -1.1, 0.4, 1.3, -0.2, -0.9, 1.0, -0.5, 0.1, -1.4, 0.8, -0.3};
  // With size 0.04 the first point is multiplied by 1.028 and the tenth by 0.944. The free ligand
  // stays exact.
  for (std::size_t i = 0; i < t.bound.size(); ++i) t.bound[i] *= 1.0L + size * kPattern[i % 12];
  return t;
}

// Keeps order and repeats, so comparing with a one-element list also proves that no other warning
// was given.
std::vector<std::string> Codes(const std::vector<Warning>& warnings) {
  std::vector<std::string> codes;
  for (const Warning& w : warnings) codes.push_back(w.code);
  return codes;
}

struct ExactCase {
  Extended n, K, dnaTotal;
};
// Apart from n = 1, which sits on the lower bound, the values of n are not integers, so a fit that
// rounded n would fail.
const ExactCase kExact[] = {
    {1.0L, 2e5L, 5e-5L}, {1.37L, 3e4L, 2e-5L}, {2.5L, 1e6L, 4e-5L}, {4.83L, 2.2e5L, 1e-4L},
    {7.21L, 1e7L, 3e-6L}, {9.96L, 1.5e4L, 6e-5L}, {23.4L, 4e5L, 1e-3L},
};

TEST(FitIsotherm, RecoversNAndKFromExactModelData) {
  for (const ExactCase& c : kExact) {
    const DirectFitResult r = FitIsotherm(InputOf(ModelTitration(c.dnaTotal, c.K, c.n, kSaturations)));
    ASSERT_TRUE(r.fitted) << c.n;
    // Tolerances are relative because K runs from 1.5e4 to 1e7 across the cases.
    EXPECT_NEAR(r.n, static_cast<double>(c.n), 1e-6 * static_cast<double>(c.n)) << c.n;
    EXPECT_NEAR(r.K, static_cast<double>(c.K), 1e-6 * static_cast<double>(c.K)) << c.n;
    EXPECT_LT(r.residualSd, 1e-9) << c.n;
    EXPECT_EQ(r.pointsUsed, kSaturations.size());
    EXPECT_TRUE(r.converged) << c.n;
    // The curve and the residuals the figures draw agree with the data.
    const FitInput input = InputOf(ModelTitration(c.dnaTotal, c.K, c.n, kSaturations));
    for (double residual : FitResiduals(input, r.K, r.n)) EXPECT_NEAR(residual, 0.0, 1e-8) << c.n;
    // Index 3 is the point at saturation 0.3, so the expected density is 0.3/n.
    EXPECT_NEAR(ModelBindingDensity(input.freeLigand[3], r.K, r.n), input.nu[3], 1e-8 * input.nu[3]) << c.n;
    // n = 1 is the lower bound itself, reached and reported.
    EXPECT_EQ(r.nAtBound, c.n == 1.0L) << c.n;
  }
}

TEST(FitIsotherm, IntervalsHoldTheEstimateAndWidenWithTheScatter) {
  const Titration exact = ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations);
  const DirectFitResult narrow = FitIsotherm(InputOf(WithScatter(exact, 0.01)));
  const DirectFitResult wide = FitIsotherm(InputOf(WithScatter(exact, 0.04)));
  for (const DirectFitResult* r : {&narrow, &wide}) {
    // The intervals compared below mean something only if the fit and its asymptotic part both
    // exist, hence the stop here.
    ASSERT_TRUE(r->fitted && r->asymptotic);
    EXPECT_TRUE(FitWarnings(*r).empty());
    EXPECT_FALSE(r->profileN.low.open || r->profileN.high.open || r->profileK.low.open || r->profileK.high.open);
    EXPECT_LT(r->profileN.low.value, r->n);
    EXPECT_GT(r->profileN.high.value, r->n);
    EXPECT_LT(r->profileK.low.value, r->K);
    EXPECT_GT(r->profileK.high.value, r->K);
    // The profile and the asymptotic interval agree roughly when the model is near-linear.
    EXPECT_NEAR(r->profileN.high.value - r->profileN.low.value,
                r->asymptoticN.high.value - r->asymptoticN.low.value,
                0.3 * (r->asymptoticN.high.value - r->asymptoticN.low.value));
  }
  // The scatter is four times as large; asking for only twice the width leaves room for the
  // model's curvature.
  EXPECT_GT(wide.profileN.high.value - wide.profileN.low.value,
            2.0 * (narrow.profileN.high.value - narrow.profileN.low.value));
  // A lower level gives a narrower interval.
  FitOptions options;
  options.level = 0.68;
  // The data are those of the wide fit, so only the level can explain a narrower interval.
  const DirectFitResult lower = FitIsotherm(InputOf(WithScatter(exact, 0.04)), options);
  EXPECT_LT(lower.profileK.high.value - lower.profileK.low.value,
            wide.profileK.high.value - wide.profileK.low.value);
  // A level of exactly 1 is refused with an exception, even for exact data.
  options.level = 1.0;
  EXPECT_THROW(FitIsotherm(InputOf(exact), options), std::invalid_argument);
}

TEST(FitIsotherm, BootstrapIsRepeatedBySeedAndHoldsTheEstimate) {
  const FitInput input = InputOf(WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.03));
  FitOptions options;
  options.bootstrapReplications = 50;
  options.bootstrapSeed = 12345;
  const DirectFitResult a = FitIsotherm(input, options);
  const DirectFitResult again = FitIsotherm(input, options);
  // Only the seed changes, so a different interval end shows that the seed reaches the resampling.
  options.bootstrapSeed = 54321;
  const DirectFitResult other = FitIsotherm(input, options);
  ASSERT_TRUE(a.bootstrapped);
  EXPECT_EQ(a.bootstrapReplicates, 50);
  // Compared without tolerance: the same seed must repeat the same resamples to the last bit.
  EXPECT_EQ(a.bootstrapN.low.value, again.bootstrapN.low.value);
  EXPECT_EQ(a.bootstrapK.high.value, again.bootstrapK.high.value);
  EXPECT_NE(a.bootstrapN.low.value, other.bootstrapN.low.value);
  EXPECT_LT(a.bootstrapN.low.value, a.n);
  EXPECT_GT(a.bootstrapN.high.value, a.n);
  EXPECT_LT(a.bootstrapK.low.value, a.K);
  EXPECT_GT(a.bootstrapK.high.value, a.K);
  // The estimates themselves do not depend on the bootstrap.
  EXPECT_EQ(a.n, FitIsotherm(input).n);
}

TEST(FitIsotherm, TooFewPointsGiveNoFit) {
  // Four pairs, two of them without bound or free ligand: two usable points are not enough.
  const Titration t{5e-5L, {1e-6L, 0.0L, 2e-6L, 3e-6L}, {1e-6L, 1e-6L, 2e-6L, 0.0L}};
  const FitInput input = InputOf(t);
  // The second pair has no bound ligand and the fourth no free ligand, so both drop out of nu
  // while pairs still counts them.
  EXPECT_EQ(input.nu.size(), 2u);
  EXPECT_EQ(input.pairs, 4u);
  const DirectFitResult r = FitIsotherm(input);
  EXPECT_FALSE(r.fitted);
  EXPECT_EQ(Codes(FitWarnings(r)), std::vector<std::string>{kFitTooFewPoints});
}

TEST(FitIsotherm, NBeyondItsRangeStopsAtTheBound) {
  // Data from the isotherm with n = 0.6 or 150: the best n within 1 to 100 is the bound, and the
  // interval's end on that side is open there.
  struct Case {
    Extended trueN;
    double bound;
  };
  for (const Case c : {Case{0.6L, 1.0}, Case{150.0L, 100.0}}) {
    const DirectFitResult r = FitIsotherm(InputOf(ModelTitration(5e-5L, 1e5L, c.trueN, kSaturations)));
    ASSERT_TRUE(r.fitted);
    // Exact equality: the estimate must be the bound itself, not a value close to it.
    EXPECT_EQ(r.n, c.bound);
    EXPECT_TRUE(r.nAtBound);
    // The open end is the one n was pushed against: low for 0.6, high for 150.
    const IntervalEnd& end = c.bound == 1.0 ? r.profileN.low : r.profileN.high;
    EXPECT_TRUE(end.open);
    EXPECT_EQ(end.value, c.bound);
    EXPECT_EQ(Codes(FitWarnings(r)), std::vector<std::string>{kFitNAtBound});
  }
}

TEST(FitIsotherm, OneRepeatedPointIsNotIdentifiable) {
  // Four copies of ν = 0.02 at [E]_f = 2e-6 give one equation for two unknowns: n = 1 fits with K
  // near 10204, n = 2 with K near 10634.
  const Titration t{5e-5L, {1e-6L, 1e-6L, 1e-6L, 1e-6L}, {2e-6L, 2e-6L, 2e-6L, 2e-6L}};
  const DirectFitResult r = FitIsotherm(InputOf(t));
  // The result still counts as fitted, so callers must look at identifiable before relying on n
  // and K.
  ASSERT_TRUE(r.fitted);
  EXPECT_FALSE(r.identifiable);
  EXPECT_FALSE(r.asymptotic);
  // Any n fits with its own K: no profile end is a number that looks measured.
  for (const Interval& interval : {r.profileN, r.profileK}) {
    EXPECT_TRUE(interval.low.open);
    EXPECT_TRUE(interval.high.open);
  }
  const std::vector<std::string> codes = Codes(FitWarnings(r));
  // Searches the list instead of comparing it whole, so further warnings are allowed here.
  EXPECT_NE(std::find(codes.begin(), codes.end(), kFitNotIdentifiable), codes.end());
}

TEST(FitIsotherm, ASolverStoppedEarlySaysSo) {
  FitOptions options;
  options.maxIterations = 1;
  const Titration t = WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.04);
  const DirectFitResult r = FitIsotherm(InputOf(t), options);
  // Running out of iterations keeps the estimate reached so far; only converged and the warning
  // tell it apart.
  ASSERT_TRUE(r.fitted);
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(Codes(FitWarnings(r)), std::vector<std::string>{kFitNotConverged});
}

TEST(Warnings, LegacyResultsGiveTheirWarnings) {
  // Grid values near the integers sit a rounding below them.
  EXPECT_EQ(GridUpperExtremeWarning(1, 9.0 - 5e-18, 9, 0.1)->code, kGridUpperExtreme);
  EXPECT_NE(GridUpperExtremeWarning(4, 9.0, 9, 0.1)->text.find("raise the upper extreme"), std::string::npos);
  // No warning comes back as an empty value that tests false, here for 8.9, which is 0.1 below the
  // extreme.
  EXPECT_FALSE(GridUpperExtremeWarning(1, 8.9, 9, 0.1));
  EXPECT_EQ(BootstrapAttemptLimitWarning(120, 300)->code, kBootstrapAttemptLimit);
  EXPECT_FALSE(BootstrapAttemptLimitWarning(300, 300));
  const bool selected[] = {true, false, true, true};
  const bool noneSucceeded[] = {false, false, false, false};
  const bool oneSucceeded[] = {false, false, true, false};
  const bool unselectedOnly[] = {false, true, false, false};
  EXPECT_EQ(EveryMethodFailedWarning(selected, noneSucceeded)->code, kEveryMethodFailed);
  // The only success belongs to the second method, which was not selected, so it does not count.
  EXPECT_EQ(EveryMethodFailedWarning(selected, unselectedOnly)->code, kEveryMethodFailed);
  EXPECT_FALSE(EveryMethodFailedWarning(selected, oneSucceeded));
  // The all-false array serves as the selection too: with nothing selected, nothing can have
  // failed.
  EXPECT_FALSE(EveryMethodFailedWarning(noneSucceeded, noneSucceeded));
}

TEST(FitFileText, SmallCaseWhole) {
  DirectFitResult r;
  r.fitted = true;
  // Has more digits than the report prints: six significant ones are kept, giving 4.51235.
  r.n = 4.512345678;
  r.K = 123456.789;
  r.level = 0.95;
  r.profileN = {{4.4, false}, {4.61234567, false}};
  r.profileK = {{98765.4321, false}, {0.0, true}};
  // An open end is worded by its value: infinity prints as having no upper end, while a finite
  // one, such as 1 or 100 for n, prints the number and names the bound.
  r.profileK.high.value = INFINITY;
  r.asymptotic = true;
  r.asymptoticN = {{1.0, true}, {4.7, false}};
  r.asymptoticK = {{1.1e5, false}, {1.4e7, false}};
  r.bootstrapped = true;
  r.bootstrapReplicates = 200;
  r.bootstrapN = {{4.3, false}, {100.0, true}};
  r.bootstrapK = {{9.5e4, false}, {1.5e5, false}};
  r.residualSd = 0.0123456789;
  r.pointsUsed = 11;
  r.pairs = 12;
  r.iterations = 7;
  r.converged = true;
  const Warning warnings[] = {FitNAtBoundWarning(100.0), *BootstrapAttemptLimitWarning(120, 300)};
  EXPECT_EQ(FitFileText(r, warnings),
            "Direct fit of the isotherm: ln [E]_b against the model's bound amount at each [E]_f\r\n"
            "Points used: 11 of 12\r\n"
            "n: 4.51235\r\n"
            "K: 123457\r\n"
            "Profile interval of n (95 %): 4.4 to 4.61235\r\n"
            "Profile interval of K (95 %): 98765.4 to open (no upper end)\r\n"
            "Asymptotic interval of n (95 %): 1 (open: the bound of n) to 4.7\r\n"
            "Asymptotic interval of K (95 %): 110000 to 1.4E+07\r\n"
            "Bootstrap interval of n (95 %, 200 resamples): 4.3 to 100 (open: the bound of n)\r\n"
            "Bootstrap interval of K (95 %, 200 resamples): 95000 to 150000\r\n"
            "Residual standard deviation of ln [E]_b: 0.0123457\r\n"
            "Iterations: 7\r\n"
            "Warning fit-n-at-bound: Direct fit: n lies at its bound 100 (n is kept within 1 to 100); the "
            "data do not fix n inside that range.\r\n"
            "Warning bootstrap-attempt-limit: Method 5: the bootstrap stopped at its limit of 5001 attempts "
            "with 120 of the 300 replications asked for; its summary rests on fewer replicates.\r\n");
  // Without a fit, the report keeps the point counts and the warnings line but leaves out
  // estimates, intervals and iterations.
  DirectFitResult none;
  none.pointsUsed = 2;
  none.pairs = 2;
  EXPECT_EQ(FitFileText(none, {}),
            "Direct fit of the isotherm: ln [E]_b against the model's bound amount at each [E]_f\r\n"
            "Points used: 2 of 2\r\n"
            "No fit\r\n"
            "Warnings: none\r\n");
}

}  // namespace
}  // namespace orvalen::fit
