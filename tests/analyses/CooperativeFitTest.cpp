// The fit engine on the cooperative model: exact data from the model give back n, K and ω.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "analyses/cooperative/CooperativeAnalysis.h"
#include "analyses/engine/Coordinates.h"
#include "analyses/engine/FitEngine.h"
#include "analyses/engine/Minimise.h"
#include "analyses/engine/NormalEquations.h"
#include "analyses/engine/Residuals.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "support/FitTitrations.h"

namespace orvalen::fit {
namespace {

using C = models::Cooperative;

// The program's error model: relative errors on both concentrations, of equal size.
FitOptions BothConcentrations() {
  FitOptions options;
  options.errors = {ErrorKind::Both, 1.0};
  return options;
}

// The fit's input from [DNA]_o and the pairs [E]_b, [E]_f as a data file gives them.
FitInput PairsInput(Extended dnaTotal, std::span<const std::pair<Extended, Extended>> pairs) {
  testing::Titration t{dnaTotal, {}, {}};
  for (const auto& [bound, free] : pairs) {
    t.bound.push_back(bound);
    t.freeLigand.push_back(free);
  }
  return testing::InputOf(t);
}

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

// 24 pairs from 5 % to 85 % of a full lattice, from the tests' own closed form of the cooperative
// isotherm, with a fixed pattern of relative scatter of `scatter` on [E]_b.
FitInput ScatteredTitration(double omega, double scatter) {
  const Extended n = 4.0L, K = 1e5L, dna = 5e-5L;
  testing::Titration t{dna, {}, {}};
  for (int i = 0; i < 24; ++i) {
    const Extended nu = (0.05L + 0.8L * i / 23) / n;
    t.bound.push_back(nu * dna);
    t.freeLigand.push_back(orvalen::testing::CooperativeFreeLigand(K, n, omega, nu));
  }
  return testing::InputOf(testing::WithScatter(t, scatter));
}

// The test of cooperativity on fixtures whose answer is plain: strong cooperativity, strong
// anti-cooperativity and none, each under 1 % scatter; and the comparison's arithmetic on its own sums.
TEST(CooperativeFit, TellsCooperativeAntiCooperativeAndNonCooperativeBindingApart) {
  struct Case {
    double omega;
    Cooperativity verdict;
  };
  const Case kCases[] = {{20.0, Cooperativity::Cooperative},
                         {0.05, Cooperativity::AntiCooperative},
                         {1.0, Cooperativity::NoEvidence}};
  const FitOptions options = BothConcentrations();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.omega);
    const FitResult r = FitCooperative(ScatteredTitration(c.omega, 0.01), options);
    ASSERT_TRUE(r.fitted && r.nested && r.nested->made);
    EXPECT_EQ(VerdictOf(r), c.verdict) << "p " << r.nested->p << " omega " << r.Of("omega").value;
    const NestedComparison& cmp = *r.nested;
    // Started from the non-cooperative estimate, the fit cannot end above the non-cooperative sum.
    EXPECT_LE(cmp.sumFull, cmp.sumNested * (1.0 + 1e-9));
    EXPECT_EQ(cmp.dof, 24u - 3u);
    const double F = (cmp.sumNested - cmp.sumFull) / (cmp.sumFull / 21.0);
    EXPECT_NEAR(cmp.F, std::max(F, 0.0), 1e-9 * std::max(1.0, F));
    const double aicc = 24.0 * std::log(cmp.sumFull / 24.0) + 8.0 + 40.0 / 19.0;
    EXPECT_NEAR(cmp.aiccFull, aicc, 1e-9 * std::abs(aicc));
    if (c.verdict != Cooperativity::NoEvidence) {
      EXPECT_LT(cmp.p, 1e-3);
      EXPECT_NEAR(std::log(r.Of("omega").value / c.omega), 0.0, 0.5);
    } else {
      EXPECT_GT(cmp.p, 0.05);
    }
  }
}

// 201 pairs of a non-cooperative titration (n 4.37, K 2.3E5) with 3 % relative noise on both
// concentrations, from a fixed stream of Gaussian numbers (Box–Muller on a fixed linear congruential
// stream, the same on every system).
FitInput Noisy201(uint64_t seed) {
  uint64_t state = seed;
  const auto uniform = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
  };
  const auto gauss = [&] { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); };
  const Extended n = 4.37L, K = 2.3e5L, dna = 5e-5L;
  testing::Titration t{dna, {}, {}};
  for (int i = 0; i < 201; ++i) {
    const Extended nu = (0.05L + 0.85L * i / 200) / n;
    t.bound.push_back(nu * dna * (1.0L + 0.03L * gauss()));
    t.freeLigand.push_back(orvalen::testing::ModelFreeLigand(K, n, nu) * (1.0L + 0.03L * gauss()));
  }
  return testing::InputOf(t);
}

// The F test and ω's profile interval ask the same question at the same threshold (S at ω = 1 is the
// non-cooperative fit's sum): ω = 1 lies inside the interval exactly when the test does not reject.
// Non-cooperative titrations whose cooperative fit ends in a valley of small ω and smaller n (the two
// trade off) kept the interval to that valley alone, excluding ω = 1 and the true n while the test found
// no difference.
TEST(CooperativeFit, OmegaOneIsInsideItsIntervalExactlyWhenTheTestDoesNotReject) {
  const FitOptions options = BothConcentrations();
  int accepted = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const FitInput input = Noisy201(seed);
    const FitResult direct = FitIsotherm(input, options);
    const FitResult r = FitCooperative(input, options, &direct);
    ASSERT_TRUE(r.nested && r.nested->made);
    const Interval& omega = r.Of("omega").profile;
    const bool inside = omega.low.value <= 1.0 && 1.0 <= omega.high.value;
    EXPECT_EQ(inside, !r.nested->rejectsNested) << "p " << r.nested->p << ", ω " << r.Of("omega").value << " in "
                                                << omega.low.value << " to " << omega.high.value;
    if (!r.nested->rejectsNested) {
      ++accepted;
      const Interval& n = r.Of("n").profile;
      EXPECT_TRUE(n.low.value <= direct.Of("n").value && direct.Of("n").value <= n.high.value)
          << "the non-cooperative n " << direct.Of("n").value << " outside " << n.low.value << " to " << n.high.value;
    }
  }
  EXPECT_GE(accepted, 9);
}

// A cooperative titration (n 6.78, K 1.04E4, ω 1.36, 30 points, 4.4 % noise on both concentrations)
// whose fit lands in the other valley (ω 0.46, n 6.07): the profile of n followed from there rises past
// the threshold before the true n, where S minimised from the truth lies well within it. The interval
// takes in every n where the profile does, so here the true one.
TEST(CooperativeFit, AProfileIntervalTakesInTheOtherValley) {
  const Extended kDnaTotal = 5.0966e-5L;
  const std::pair<Extended, Extended> kPairs[] = {
      {3.906147E-07L, 7.600622E-07L},
      {5.289151E-07L, 1.145612E-06L},
      {6.422479E-07L, 1.487547E-06L},
      {8.330690E-07L, 1.970492E-06L},
      {9.312909E-07L, 2.340698E-06L},
      {1.087557E-06L, 2.628337E-06L},
      {1.296616E-06L, 3.253979E-06L},
      {1.378260E-06L, 3.662194E-06L},
      {1.595173E-06L, 4.405522E-06L},
      {1.643918E-06L, 5.060146E-06L},
      {1.821936E-06L, 6.029783E-06L},
      {1.948265E-06L, 6.757336E-06L},
      {2.033946E-06L, 7.445753E-06L},
      {2.186861E-06L, 8.021731E-06L},
      {2.342367E-06L, 8.897084E-06L},
      {2.611419E-06L, 1.061945E-05L},
      {2.625324E-06L, 1.144460E-05L},
      {2.849843E-06L, 1.321033E-05L},
      {3.206598E-06L, 1.647817E-05L},
      {3.090191E-06L, 1.769588E-05L},
      {3.468004E-06L, 1.835944E-05L},
      {3.246414E-06L, 2.068161E-05L},
      {3.490235E-06L, 2.257637E-05L},
      {3.428087E-06L, 2.930024E-05L},
      {3.613846E-06L, 3.013507E-05L},
      {4.123116E-06L, 3.432947E-05L},
      {4.091666E-06L, 4.065180E-05L},
      {4.158489E-06L, 4.680540E-05L},
      {4.607125E-06L, 5.150128E-05L},
      {4.727914E-06L, 5.941073E-05L},
  };
  const FitInput input = PairsInput(kDnaTotal, kPairs);
  const FitOptions options = BothConcentrations();
  const FitResult direct = FitIsotherm(input, options);
  const FitResult r = FitCooperative(input, options, &direct);
  ASSERT_TRUE(r.fitted && r.identifiable);
  // S at n = 6.78 minimised over ln K and ln ω from the truth, under the fit's weights.
  const models::BindingModel& model = models::CooperativeLattice();
  Residuals res(model, DataOf(input));
  res.WeighAt(options.errors, r.Coordinates());
  const double S = res.Evaluate(r.Coordinates());
  std::vector<double> truth(3);
  truth[C::kK] = std::log(1.04457e4);
  truth[C::kN] = 6.78312;
  truth[C::kOmega] = std::log(1.35767);
  const std::size_t others[] = {C::kK, C::kOmega};
  const Point atTruth = MinimiseOver(res, CoordinateSpace(model.Parameters()), Point{truth, 0.0}, others);
  const double threshold = r.t * r.t * r.residualSd * r.residualSd;
  ASSERT_LT(atTruth.S - S, 0.5 * threshold) << "the fixture no longer shows a second valley within the threshold";
  const Interval& n = r.Of("n").profile;
  EXPECT_LE(n.low.value, 6.78312);
  EXPECT_GE(n.high.value, 6.78312) << "n " << r.Of("n").value << " in " << n.low.value << " to " << n.high.value;
}

// A profile point in the cooperative model's curved valley: ln K held a little off its estimate, S
// minimised over n and ln ω on a noisy non-cooperative titration of 40 points (n 6.7, ω 0.26 fitted).
// Gauss–Newton steps halved when they overshot zig-zagged across the valley and stopped at the step
// limit with 1 % of S still to gain; damped, they reach the minimum.
TEST(CooperativeFit, MinimisationReachesTheBottomOfACurvedValley) {
  const Extended kDnaTotal = 3.402710e-5L;
  const std::pair<Extended, Extended> kPairs[] = {
      {2.270291E-07L, 4.107345E-08L},
      {3.176024E-07L, 6.071215E-08L},
      {4.297685E-07L, 8.151695E-08L},
      {5.138030E-07L, 1.064274E-07L},
      {5.995206E-07L, 1.260816E-07L},
      {6.876786E-07L, 1.600730E-07L},
      {7.629284E-07L, 1.845126E-07L},
      {9.001811E-07L, 2.232882E-07L},
      {9.760505E-07L, 2.604187E-07L},
      {1.072951E-06L, 2.896940E-07L},
      {1.126527E-06L, 3.371986E-07L},
      {1.279587E-06L, 3.871534E-07L},
      {1.325538E-06L, 4.406424E-07L},
      {1.399181E-06L, 5.092015E-07L},
      {1.500641E-06L, 5.855303E-07L},
      {1.553441E-06L, 6.659659E-07L},
      {1.701777E-06L, 7.238389E-07L},
      {1.843740E-06L, 8.530449E-07L},
      {1.825670E-06L, 9.611338E-07L},
      {2.016064E-06L, 1.107520E-06L},
      {2.130623E-06L, 1.299541E-06L},
      {2.220596E-06L, 1.480935E-06L},
      {2.345843E-06L, 1.719631E-06L},
      {2.399859E-06L, 1.884857E-06L},
      {2.516219E-06L, 2.351630E-06L},
      {2.550161E-06L, 2.661727E-06L},
      {2.762075E-06L, 3.062156E-06L},
      {2.778203E-06L, 3.964164E-06L},
      {2.793096E-06L, 4.611789E-06L},
      {3.050289E-06L, 5.523460E-06L},
      {3.066934E-06L, 6.953577E-06L},
      {3.069756E-06L, 8.544770E-06L},
      {3.238747E-06L, 1.110986E-05L},
      {3.311103E-06L, 1.421132E-05L},
      {3.337658E-06L, 1.898791E-05L},
      {3.562814E-06L, 2.653126E-05L},
      {3.532576E-06L, 3.749594E-05L},
      {3.884051E-06L, 5.903922E-05L},
      {3.829088E-06L, 8.823427E-05L},
      {3.922546E-06L, 1.644885E-04L},
  };
  const models::BindingModel& model = models::CooperativeLattice();
  Residuals res(model, DataOf(PairsInput(kDnaTotal, kPairs)));
  std::vector<double> estimate(3);
  estimate[C::kK] = std::log(178203.0);
  estimate[C::kN] = 6.7161;
  estimate[C::kOmega] = std::log(0.25985);
  res.WeighAt(BothConcentrations().errors, estimate);
  const std::size_t others[] = {C::kN, C::kOmega};
  for (double offset : {0.01, 0.02}) {
    SCOPED_TRACE(offset);
    std::vector<double> held = estimate;
    held[C::kK] += offset;
    const Point p = MinimiseOver(res, CoordinateSpace(model.Parameters()), Point{held, 0.0}, others);
    const NormalEquations normal(res, others);
    EXPECT_LE(normal.DecreasePromised(), 1e-9 * p.S) << "S " << p.S;
  }
}

// A cooperative titration (n 4.14, K 1.57E6, ω 2.81, 33 points, 1.2 % noise on both concentrations)
// whose model start lies in the valley of ω at its lower bound with half the n, and has there the lower
// unweighted sum: kept for that alone, it led the weighted fit to a sum three times the true minimum's
// and above the direct fit's (F = 0, p = 1: "no evidence" for strongly cooperative data). Made from
// both starts, the estimate is the minimum before any profile is looked at; and so is the whole fit.
TEST(CooperativeFit, AFitGivenAStartEndsAtTheLowerOfBothStarts) {
  const Extended kDnaTotal = 3.2195966958831161e-5L;
  const std::pair<Extended, Extended> kPairs[] = {
      {3.835946E-07L, 8.045180E-09L},
      {5.550345E-07L, 1.155584E-08L},
      {7.089794E-07L, 1.545213E-08L},
      {8.722768E-07L, 1.915624E-08L},
      {1.033149E-06L, 2.314528E-08L},
      {1.178816E-06L, 2.800459E-08L},
      {1.384605E-06L, 3.216535E-08L},
      {1.514988E-06L, 3.682651E-08L},
      {1.705188E-06L, 4.132974E-08L},
      {1.827338E-06L, 4.697783E-08L},
      {2.037391E-06L, 5.400983E-08L},
      {2.155275E-06L, 5.927032E-08L},
      {2.337772E-06L, 6.497937E-08L},
      {2.482332E-06L, 7.234162E-08L},
      {2.714126E-06L, 7.987039E-08L},
      {2.797910E-06L, 8.683129E-08L},
      {2.993725E-06L, 9.613925E-08L},
      {3.076654E-06L, 1.069304E-07L},
      {3.286444E-06L, 1.145872E-07L},
      {3.379907E-06L, 1.264901E-07L},
      {3.678728E-06L, 1.385090E-07L},
      {3.853224E-06L, 1.517192E-07L},
      {3.970159E-06L, 1.673752E-07L},
      {4.090478E-06L, 1.820111E-07L},
      {4.354849E-06L, 2.045356E-07L},
      {4.456563E-06L, 2.194298E-07L},
      {4.590304E-06L, 2.403825E-07L},
      {4.761868E-06L, 2.690453E-07L},
      {4.866327E-06L, 2.962146E-07L},
      {5.046996E-06L, 3.378825E-07L},
      {5.310464E-06L, 3.833634E-07L},
      {5.387565E-06L, 4.286663E-07L},
      {5.660212E-06L, 4.892016E-07L},
  };
  const FitInput input = PairsInput(kDnaTotal, kPairs);
  const FitOptions options = BothConcentrations();
  const FitResult direct = FitIsotherm(input, options);
  FitOptions estimateOnly = options;
  estimateOnly.profiles = false;
  estimateOnly.start.assign(3, 0.0);  // ln ω = 0: the direct fit at ω = 1
  estimateOnly.start[C::kK] = direct.estimates[models::McGheeVonHippel::kK].coordinate;
  estimateOnly.start[C::kN] = direct.estimates[models::McGheeVonHippel::kN].coordinate;
  const FitResult estimated = FitModel(models::CooperativeLattice(), DataOf(input), estimateOnly);
  EXPECT_LT(estimated.sumOfSquares, 0.5 * direct.sumOfSquares);
  EXPECT_NEAR(std::log(estimated.Of("omega").value / 2.81), 0.0, std::log(2.0));
  const FitResult r = FitCooperative(input, options, &direct);
  ASSERT_TRUE(r.nested && r.nested->made);
  EXPECT_LT(r.sumOfSquares, direct.sumOfSquares);
  EXPECT_EQ(VerdictOf(r), Cooperativity::Cooperative) << "p " << r.nested->p;
  EXPECT_NEAR(std::log(r.Of("omega").value / 2.81), 0.0, std::log(2.0));
  EXPECT_NEAR(r.Of("n").value, 4.14, 0.5);
}

// Too few points for the comparison (the cooperative fit needs m > p + 2 for AICc): the verdict is
// undecided rather than a verdict on nothing.
TEST(CooperativeFit, TooFewPointsLeaveTheVerdictUndecided) {
  FitInput input = ScatteredTitration(3.0, 0.01);
  input.nu.resize(5);
  input.freeLigand.resize(5);
  const FitResult r = FitCooperative(input);
  ASSERT_TRUE(r.nested);
  EXPECT_FALSE(r.nested->made);
  EXPECT_EQ(VerdictOf(r), Cooperativity::Undecided);
}

}  // namespace
}  // namespace orvalen::fit
